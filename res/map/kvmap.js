// The viewer's map page. The viewer calls the functions below by name with string arguments;
// everything drawn on the map comes from those calls. Texts from the viewer only ever become
// text nodes, never markup.
(function () {
  'use strict';

  var config = window.kvConfig || {};
  var query = new URLSearchParams(window.location.search);

  function number(text) {
    if (typeof text !== 'string' && typeof text !== 'number') return NaN;
    var v = parseFloat(text);
    return isFinite(v) ? v : NaN;
  }
  function queryNumber(key, fallback) {
    var v = number(query.get(key));
    return isNaN(v) ? fallback : v;
  }
  function validPoint(lat, lon) {
    return !isNaN(lat) && !isNaN(lon) && Math.abs(lat) <= 90 && Math.abs(lon) <= 180;
  }

  // Every call the viewer made, in order, with its arguments as received.
  var calls = [];
  function record(name, args) {
    calls.push({ fn: name, args: Array.prototype.slice.call(args) });
    if (calls.length > 20000) calls.shift();
  }

  var container = document.getElementById('map');
  var width = queryNumber('width', 0);
  var height = queryNumber('height', 0);
  if (width > 0) container.style.width = width + 'px';
  if (height > 0) container.style.height = height + 'px';

  var home = [queryNumber('lat', 37.470303), queryNumber('lon', 127.041982)];
  var map = L.map(container, { zoomControl: true }).setView(home, 15);
  L.Icon.Default.imagePath = 'leaflet/images/';

  // The viewer hears the page through its console: one line per change of state.
  var lastReport = '';
  function report(event) {
    if (event === lastReport) return;
    lastReport = event;
    console.info('kv-event:' + event);
  }

  // Without tiles (offline, or an empty tile address) markers and lines still draw on the plain
  // background. When not one tile of a view loads (no network, a firewall, a dead server) the
  // viewer is told, so it can show its offline picture instead of an empty grey map, and the
  // tiles are asked for again now and then until they come.
  var tileUrl = typeof config.tileUrl === 'string' ? config.tileUrl : 'https://tile.openstreetmap.org/{z}/{x}/{y}.png';
  if (tileUrl) {
    var tiles = L.tileLayer(tileUrl, {
      maxZoom: 19,
      attribution: '&copy; <a href="https://www.openstreetmap.org/copyright">OpenStreetMap</a> contributors'
    });
    var loadedTiles = 0, failedTiles = 0, retry = null;
    var retryMs = 15000;
    tiles.on('loading', function () { loadedTiles = 0; failedTiles = 0; });
    tiles.on('tileload', function () {
      loadedTiles++;
      if (retry !== null) { clearTimeout(retry); retry = null; }
      report('tiles-loaded');
    });
    tiles.on('tileerror', function () { failedTiles++; });
    tiles.on('load', function () {
      if (loadedTiles > 0 || failedTiles === 0) return;
      report('tiles-failed');
      if (retry === null) retry = setTimeout(function () { retry = null; tiles.redraw(); }, retryMs);
    });
    tiles.addTo(map);
  }

  var overlay = L.layerGroup().addTo(map);
  var position = null;  // the playing recording's marker
  var driven = null;    // the line of positions sent with route marking on
  var routeLine = null; // a trip of a driving log
  var tracer = null;    // the tracing marker
  var tracerInfo = { date: '', time: '', shown: false };

  function follow(latlng) {
    if (!map.getBounds().pad(-0.1).contains(latlng)) map.panTo(latlng);
  }

  function infoNode() {
    var box = document.createElement('div');
    box.className = 'kv-info';
    var date = document.createElement('b');
    date.textContent = tracerInfo.date;
    var time = document.createElement('span');
    time.textContent = tracerInfo.time;
    box.appendChild(date);
    box.appendChild(time);
    return box;
  }

  function showInfo() {
    if (!tracer) return;
    tracer.unbindTooltip();
    if (tracerInfo.shown) tracer.bindTooltip(infoNode(), { permanent: true, direction: 'top', offset: [0, -36] }).openTooltip();
  }

  function endMarker(color, args) {
    var lat = number(args[2]);
    var lon = number(args[1]);
    if (!validPoint(lat, lon)) return null;
    var m = L.circleMarker([lat, lon], { radius: 8, color: '#ffffff', weight: 2, fillColor: color, fillOpacity: 1 });
    var label = document.createElement('span');
    label.textContent = (args[3] || '') + ' ' + (args[4] || '');
    m.bindTooltip(label, { direction: 'top' });
    m.addTo(overlay);
    return m;
  }

  function movePosition(lat, lon) {
    if (!validPoint(lat, lon)) return false;
    var p = L.latLng(lat, lon);
    if (!position) position = L.circleMarker(p, { radius: 7, color: '#ffffff', weight: 2, fillColor: '#1e6cff', fillOpacity: 1 }).addTo(overlay);
    else position.setLatLng(p);
    follow(p);
    return true;
  }

  window.clear_overlay = function () {
    record('clear_overlay', arguments);
    overlay.clearLayers();
    position = driven = routeLine = tracer = null;
    tracerInfo.shown = false;
    return true;
  };

  // longitude, latitude
  window.on_set_point = function (lonText, latText) {
    record('on_set_point', arguments);
    return movePosition(number(latText), number(lonText));
  };

  // longitude, latitude; the positions sent this way join into a line.
  window.on_set_route = function (lonText, latText) {
    record('on_set_route', arguments);
    var lat = number(latText), lon = number(lonText);
    if (!validPoint(lat, lon)) return false;
    if (!driven) driven = L.polyline([], { color: '#1e6cff', weight: 4, opacity: 0.8 }).addTo(overlay);
    driven.addLatLng([lat, lon]);
    return movePosition(lat, lon);
  };

  // latitude, longitude, latitude, longitude, ...
  window.show_route = function () {
    record('show_route', arguments);
    var points = [];
    for (var i = 0; i + 1 < arguments.length; i += 2) {
      var lat = number(arguments[i]), lon = number(arguments[i + 1]);
      if (validPoint(lat, lon)) points.push([lat, lon]);
    }
    if (routeLine) overlay.removeLayer(routeLine);
    routeLine = null;
    if (points.length === 0) return true;
    routeLine = L.polyline(points, { color: '#e0403a', weight: 4, opacity: 0.85 }).addTo(overlay);
    map.fitBounds(routeLine.getBounds(), { padding: [20, 20], maxZoom: 17 });
    return true;
  };

  // steps, longitude, latitude, date, time, time shown, marker hidden
  window.start_route = function () {
    record('start_route', arguments);
    return endMarker('#2fa84f', arguments) !== null;
  };

  window.end_route = function () {
    record('end_route', arguments);
    return endMarker('#d23030', arguments) !== null;
  };

  window.on_set_route2 = function (steps, lonText, latText, date, time, timeShown, markerHidden) {
    record('on_set_route2', arguments);
    var lat = number(latText), lon = number(lonText);
    if (!validPoint(lat, lon)) return false;
    var p = L.latLng(lat, lon);
    tracerInfo.date = String(date || '');
    tracerInfo.time = String(time || '');
    tracerInfo.shown = timeShown === '1';
    if (!tracer) tracer = L.marker(p).addTo(overlay);
    else tracer.setLatLng(p);
    tracer.setOpacity(markerHidden === '1' ? 0 : 1);
    showInfo();
    if (markerHidden === '1' && tracer.getTooltip()) tracer.closeTooltip();
    follow(p);
    return true;
  };

  window.OpenInfo = function () {
    record('OpenInfo', arguments);
    tracerInfo.shown = true;
    showInfo();
    return true;
  };

  window.CloseInfo = function () {
    record('CloseInfo', arguments);
    tracerInfo.shown = false;
    showInfo();
    return true;
  };

  // What the viewer sent so far, as JSON text (the viewer's tests read it back).
  window.call_log = function () {
    return JSON.stringify(calls);
  };
})();
