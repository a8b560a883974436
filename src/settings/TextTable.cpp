/*
 * Holds the interface strings in two parallel arrays, Korean and English, and serves them by
 * group. Each exported TextTable points at a group's first entry in both arrays, and a lookup adds
 * an index within the group to reach the string. The current language is one process-wide atomic
 * set through SetLanguage; every language other than Korean reads the English array. TextEntry
 * reads by absolute entry number, and a separate pair of arrays holds the key-list texts. A lookup
 * outside an array returns an empty QString.
 */
#include "settings/TextTable.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <iterator>

namespace kv {
namespace {

// Both arrays keep the same order: entry n is the same text in either language,
// and the groups below are fixed offsets into them.

const char16_t* const kEnglishTexts[] = {
    // 0: common buttons
    u"Ok",
    u"Cancel",
    u"Open",
    u"Save",
    u"Search",
    u"Close",
    // 6: language names, each written in its own language
    u"한국어",
    u"ENGLISH",
    u"日本語",
    u"汉语",
    // 10
    u"Русский",
    u"正體中文",
    u"Portugues BR",
    // 13: map window
    u"Map View",
    u"Address:",
    // 15: file password input
    u"Input File Password",
    u"\nThe file is encrypted.\n\nPlease input the password.",
    u"Password:",
    // 18: viewer settings
    u"Setup Viewer",
    u"Data Download Folder:",
    // 20
    u"Screen Capture Folder:",
    u"Password Decryption Folder:",
    u"Language:",
    u"Setup Map Display",
    u"Use of Marker:",
    u"Marker Frequency:",
    u"Off",
    u"On",
    u"1 Second",
    u"3 Seconds",
    // 30
    u"5 Seconds",
    u"7 Seconds",
    u"10 Seconds",
    u"15 Seconds",
    u"20 Seconds",
    u"Speed Unit:",
    // 36: SD password setting
    u"Setup File Password",
    u"Password Folder:",
    u"Input Password(English or Numeric, 4~6)",
    u"Password:",
    // 40
    u"Confirm Password:",
    u"File Encryption:",
    u"Off",
    u"On",
    // 44: device settings
    u"Setup Folder:",
    u"Setup VerizIvi",
    u"Driver:",
    u"License Number:",
    u"Setup Impact",
    u"Fast Setup",
    // 50
    u"Manual Setup",
    u"INSENSITIVE",
    u"NORMAL",
    u"SENSITIVE",
    u"Recording Frame Rate:",
    u"Mute Function:",
    u"Time Zone:",
    u"Set VerizIvi Time:",
    u"Save Time",
    u"Sunday",
    // 60
    u"Monday",
    u"Tuesday",
    u"Wednesday",
    u"Thursday",
    u"Friday",
    u"Saturday",
    u"Buzzer Sound:",
    u"Mirror Function of Rear CAM:",
    u"SD Usage of Parking:",
    u"25%",
    // 70
    u"50%",
    u"Cut off Voltage:",
    // 72: detail search
    u"Detail Search",
    u"Search Folder:",
    u"Search Duration",
    u"Start",
    u"End",
    u"Search SD card",
    // 78: SD window, format and check
    u"Make play list,SD format and check",
    u"◈ SD drive",
    // 80
    u"◈ Video type",
    u"Download folder",
    u"Select all",
    u"Deselect all",
    u"Reverse",
    u"Ok",
    u"All",
    u"Driving files",
    u"Event files",
    u"Parking files",
    // 90
    u"Parking event files",
    u"Download",
    u"On",
    u"Off",
    u"Copy to play list",
    u"Copy",
    u"No copy",
    u"SD format",
    u"◈ SD drive",
    u"Start",
    // 100
    u"Make play list and SD format",
    u"Play list",
    u"SD format",
    u"Capacity",
    u"File system",
    u"Current allocation unit",
    u"Allocation unit after format",
    u"SD name",
    u"Format",
    u"Close",
    // 110
    u"SD check",
    u"This function provide to modify or recover errors of SD memory.\n\n Please close applications "
    u"accessing the SD memory.",
    u"Modify errors of SD memory.",
    u"Recover bad sectors of SD memory.",
    u"Start",
    u"This function provide SD format.\n\nPlease backup important data before formatting\n\nand close "
    u"applications accessing the SD memory.",
    u"◈ SD drive",
    u"Fast format",
    // 118: wrong password
    u"Wrong Password",
    u"\nThe passowrd is incorrect.\n\nPlease input correct password.",
    // 120
    u"Password:",
    // 121: download progress
    u"Downloading Files...",
    u"\nThe selected file is copying.\n\nPlease wait ...",
    u"\nFiles are downloaded successfully.",
    u"\nDownloading is stopping.\n\nPlease wait ...",
    // 125: program information and update
    u"Kestrivane",
    u"◈ PC viewer version:",
    u"◈ Firmware version:",
    u"This program is protected by copyright law. Copying or distributing it, in whole or in part, without "
    u"permission is prohibited.",
    u"Update",
    // 130
    u"Homepage",
    u"Viewer update",
    u"Firmware update",
    u"◈ SD drive",
    u"There is no firmware version.",
    u"Downloaded firmware version:",
    u"Downloaded viewer version:",
    // 137: recording types and list headers
    u"Driving",
    u"Event",
    u"Parking",
    // 140
    u"Parking Event",
    u"NO.",
    u"DATE",
    u"TIME",
    u"TYPE",
    u"FILE NAME",
    u"DRIVE DATE",
    u"DRIVE TIME",
    u"DRIVE DISTANCE",
    u"Driving Route",
    // 150: route window
    u"Route Map",
    u"Start Tracing",
    u"Stop Tracing",
    u"Pause Tracing",
    u"Capture",
    u"Driving Distance",
    u"Driving Time",
    u"Stopped Duartion",
    u"Average Speed",
    u"Maximum Speed",
    // 160
    u"Driving Information",
    u"Play Information",
    u"Date",
    u"Time",
    u"Latitude",
    u"Longitude",
    u"Address",
    u"Driver",
    u"License Number",
    u"",
    // 170: main window tooltips
    u"Stop",
    u"Play",
    u"Pause",
    u"Close",
    u"Open File",
    u"Print Screen",
    u"Program Info and Update",
    u"VerizIvi Setup",
    u"Set File Password",
    u"Capture Video Screen",
    // 180
    u"Decryption And Save",
    u"Delete All",
    u"Delete Item",
    u"Minimize",
    u"Speed Up",
    u"Speed Down",
    u"Setup Viewer",
    u"Make play list,SD format and check",
    u"Search File",
    u"Volume Up",
    // 190
    u"Volume Down",
    u"Full Screen",
    u"Map Capture",
    u"GPS Tracer",
    u"Gravity Graph",
    u"Speed Graph",
    u"Video Mode",
    u"GPS Tracer",
    u"Open Driving Log File",
    u"Map View",
    // 200
    u"Refresh",
    u"Event Log",
    u"OBD II",
    u"Display Time",
    u"No Display Time",
    u"Display Marker",
    u"No Display Marker",
    u"",
    // 208: messages (message N is entry 208 + N)
    u"\nThere is no printer.",
    u"\nThe capture data is saved in below folder.",
    // 210
    u"\nFail to set password.",
    u"\nNot equal to password.",
    u"\nPlease input password.",
    u"\nPlease input 4~6 characters.",
    u"\nJust allowed in numeric or alphabet.",
    u"\nPlease select folder.",
    u"\nBlack box password is saved in SD card.",
    u"\nThe encrypted file is decrypted successfully.",
    u"\nDo you want to remove all items ?",
    u"\nPlease stop playing and retry.",
    // 220
    u"\nPlease select item in play list.",
    u"\nPlease connect SD card.",
    u"\nThere is no SD or  check write protection of SD card.",
    u"\nThe user information is saved in SD card.",
    u"\nThe setup data is saved successfully.",
    u"\nThe map capture dat is saved in below folder.",
    u"\nCan't open file.",
    u"\nThere is no file for decryption.",
    u"\nSelect folder for SD data.",
    u"\nSelect folder for capture data.",
    // 230
    u"\nSelect folder for decryption data.",
    u"\nCan't connect internet.\nPlease check internet.",
    u"\nThere is no searched file.",
    u"\nThere is no file to download.",
    u"\nThe selected item is not encrypted file.",
    u"\nFile copy process is stopped because of low disk space.",
    u"\nThis function just support in drive log mode.",
    u"\nPlease select item.",
    u"\nSearching SD device.\n\nPlease wait ...",
    u"\nFail to fetch page",
    // 240
    u"\nScript error is occurred",
    u"\nThe file is illegal file.",
    u"\nPlease select event folder.",
    u"\nEvent file is saved in below folder.",
    u"\nPlease select SD drive.",
    u"\nOBD information is not exist.",
    u"\nDriving information is saved in below path.",
    u"\nThe file is not legal driving file.",
    u"\nDriving time will be displayed.",
    u"\nDriving time will not be displayed.",
    // 250
    u"\nDriving marker will be displayed.",
    u"\nDriving marker will not be displayed.",
    u"\nCan't formatting SD memory.\nPlease don't play any file and restart formatting.",
    u"\nCurrent Version is new version.",
    u"\nViewer downloading is completed.\nDownloaded viewer will be installed.",
    u"\nFirmware downloading is completed.\nRemove SD memory from PC and insert to the black box.",
    u"\nDownloading files.\nPlease wait...",
    u"\nSearching SD memory.\nPlease wait...",
    u"\nWarning:Formatting will remove all files of SD memory.\nIf you want to format then click [Ok] else "
    u"click [Cancel]",
    u"\nFormat is completed.",
    // 260
    u"\nFormat is failed.\nPlease check other application is accessing the SD memory.",
    u"\nDownloading is failed.\nPlease retry downloading.",
    u"SD checking is failed.\nPlease check other application is accessing the SD memory.",
    u"SD checking is failed.\nPlease check other application is accessing the SD memory.",
    u"nFormat is failed.\nPlease check other application is accessing the SD memory.",
    u"nCan't check SD because of serious problem. \nPlease format the SD memory.",
    u"\nSD checking is processing.Please wait until checking is finished.",
    // 267: event report
    u"Event Report",
    u"Event Folder:",
    u"Event Date",
    // 270
    u"Event Time",
    u"Event Factor",
    u"Total Event Factor",
    u"Save",
    u"Print",
    // 275: texts this program adds: update window
    u"\nNo update server is set.\nIt is the setting UPDATE_HOST of section SERVICES in Env_Setup.txt.",
    u"No shop page is set (SHOP_URL of section SERVICES in Env_Setup.txt).",
    u"Stop the download and close this window?",
    u"\nThe update was refused.\nNothing of it was kept.",
    u"No key for checking updates is set (UPDATE_PUBLIC_KEY).",
    // 280
    u"The update server has no signature for it.",
    u"Its signature does not match.",
    u"Its files or its version differ from its signed release list.",
    u"A file came larger than allowed.",
};

// Must stay entry-for-entry aligned with the English array. A new text goes at the same position
// in both, and an insertion in the middle shifts every later group, so the MakeTable offsets below
// must shift with it.
const char16_t* const kKoreanTexts[] = {
    // 0: common buttons
    u"확인",
    u"취소",
    u"열기",
    u"저장",
    u"검색",
    u"닫기",
    // 6: language names, each written in its own language
    u"한국어",
    u"ENGLISH",
    u"日本語",
    u"汉语",
    // 10
    u"Русский",
    u"正體中文",
    u"Portugues BR",
    // 13: map window
    u"지도 보기",
    u"주소:",
    // 15: file password input
    u"파일 비밀번호 입력",
    u"\n암호화된 파일입니다.\n\n비밀번호를 입력하세요.",
    u"비밀번호:",
    // 18: viewer settings
    u"뷰어 설정",
    u"데이터 다운로드 폴더:",
    // 20
    u"화면 캡처 폴더:",
    u"암호 해제 폴더:",
    u"언어:",
    u"지도 표시 설정",
    u"마커 사용:",
    u"마커 표시 간격:",
    u"끄기",
    u"켜기",
    u"1초",
    u"3초",
    // 30
    u"5초",
    u"7초",
    u"10초",
    u"15초",
    u"20초",
    u"속도 단위:",
    // 36: SD password setting
    u"파일 비밀번호 설정",
    u"비밀번호 폴더:",
    u"비밀번호 입력(영문 또는 숫자, 4~6자)",
    u"비밀번호:",
    // 40
    u"비밀번호 확인:",
    u"파일 암호화:",
    u"끄기",
    u"켜기",
    // 44: device settings
    u"설정 폴더:",
    u"블랙박스 설정",
    u"운전자:",
    u"차량 번호:",
    u"충격 감도 설정",
    u"빠른 설정",
    // 50
    u"수동 설정",
    u"둔감",
    u"보통",
    u"민감",
    u"녹화 프레임 속도:",
    u"음소거 기능:",
    u"표준 시간대:",
    u"블랙박스 시간 설정:",
    u"시간 저장",
    u"일요일",
    // 60
    u"월요일",
    u"화요일",
    u"수요일",
    u"목요일",
    u"금요일",
    u"토요일",
    u"부저 소리:",
    u"후방 카메라 좌우 반전:",
    u"주차 녹화 SD 사용량:",
    u"25%",
    // 70
    u"50%",
    u"차단 전압:",
    // 72: detail search
    u"상세 검색",
    u"검색 폴더:",
    u"검색 기간",
    u"시작",
    u"종료",
    u"SD 카드 검색",
    // 78: SD window, format and check
    u"재생 목록 만들기, SD 포맷 및 검사",
    u"◈ SD 드라이브",
    // 80
    u"◈ 영상 종류",
    u"다운로드 폴더",
    u"모두 선택",
    u"모두 선택 해제",
    u"선택 반전",
    u"확인",
    u"전체",
    u"주행 파일",
    u"이벤트 파일",
    u"주차 파일",
    // 90
    u"주차 이벤트 파일",
    u"다운로드",
    u"켜기",
    u"끄기",
    u"재생 목록으로 복사",
    u"복사",
    u"복사 안 함",
    u"SD 포맷",
    u"◈ SD 드라이브",
    u"시작",
    // 100
    u"재생 목록 만들기 및 SD 포맷",
    u"재생 목록",
    u"SD 포맷",
    u"용량",
    u"파일 시스템",
    u"현재 할당 단위",
    u"포맷 후 할당 단위",
    u"SD 이름",
    u"포맷",
    u"닫기",
    // 110
    u"SD 검사",
    u"SD 메모리의 오류를 수정하거나 복구하는 기능입니다.\n\nSD 메모리를 사용 중인 프로그램을 모두 "
    u"종료하세요.",
    u"SD 메모리의 오류를 수정합니다.",
    u"SD 메모리의 불량 섹터를 복구합니다.",
    u"시작",
    u"SD 메모리를 포맷하는 기능입니다.\n\n포맷하기 전에 중요한 데이터를 백업하고\n\nSD 메모리를 사용 중인 "
    u"프로그램을 모두 종료하세요.",
    u"◈ SD 드라이브",
    u"빠른 포맷",
    // 118: wrong password
    u"비밀번호 오류",
    u"\n비밀번호가 올바르지 않습니다.\n\n올바른 비밀번호를 입력하세요.",
    // 120
    u"비밀번호:",
    // 121: download progress
    u"파일 다운로드 중...",
    u"\n선택한 파일을 복사하고 있습니다.\n\n잠시 기다려 주세요...",
    u"\n파일 다운로드가 완료되었습니다.",
    u"\n다운로드를 중지하고 있습니다.\n\n잠시 기다려 주세요...",
    // 125: program information and update
    u"Kestrivane",
    u"◈ PC 뷰어 버전:",
    u"◈ 펌웨어 버전:",
    u"이 프로그램은 저작권법의 보호를 받습니다. 허가 없이 프로그램의 전부 또는 일부를 복제하거나 배포하는 "
    u"것을 금지합니다.",
    u"업데이트",
    // 130
    u"홈페이지",
    u"뷰어 업데이트",
    u"펌웨어 업데이트",
    u"◈ SD 드라이브",
    u"펌웨어 버전 정보가 없습니다.",
    u"다운로드한 펌웨어 버전:",
    u"다운로드한 뷰어 버전:",
    // 137: recording types and list headers
    u"주행",
    u"이벤트",
    u"주차",
    // 140
    u"주차 이벤트",
    u"번호",
    u"날짜",
    u"시간",
    u"종류",
    u"파일 이름",
    u"주행 날짜",
    u"주행 시간",
    u"주행 거리",
    u"주행 경로",
    // 150: route window
    u"경로 지도",
    u"추적 시작",
    u"추적 중지",
    u"추적 일시 정지",
    u"캡처",
    u"주행 거리",
    u"주행 시간",
    u"정차 시간",
    u"평균 속도",
    u"최고 속도",
    // 160
    u"주행 정보",
    u"재생 정보",
    u"날짜",
    u"시간",
    u"위도",
    u"경도",
    u"주소",
    u"운전자",
    u"차량 번호",
    u"",
    // 170: main window tooltips
    u"정지",
    u"재생",
    u"일시 정지",
    u"닫기",
    u"파일 열기",
    u"화면 인쇄",
    u"프로그램 정보 및 업데이트",
    u"블랙박스 설정",
    u"파일 비밀번호 설정",
    u"영상 화면 캡처",
    // 180
    u"암호 해제 후 저장",
    u"모두 삭제",
    u"항목 삭제",
    u"최소화",
    u"재생 속도 높이기",
    u"재생 속도 낮추기",
    u"뷰어 설정",
    u"재생 목록 만들기, SD 포맷 및 검사",
    u"파일 검색",
    u"볼륨 높이기",
    // 190
    u"볼륨 낮추기",
    u"전체 화면",
    u"지도 캡처",
    u"GPS 경로 추적",
    u"중력 가속도 그래프",
    u"속도 그래프",
    u"영상 모드",
    u"GPS 경로 추적",
    u"주행 기록 파일 열기",
    u"지도 보기",
    // 200
    u"새로 고침",
    u"이벤트 기록",
    u"OBD II 정보",
    u"시간 표시",
    u"시간 표시 안 함",
    u"마커 표시",
    u"마커 표시 안 함",
    u"",
    // 208: messages (message N is entry 208 + N)
    u"\n프린터가 없습니다.",
    u"\n캡처한 데이터를 아래 폴더에 저장했습니다.",
    // 210
    u"\n비밀번호를 설정하지 못했습니다.",
    u"\n비밀번호가 일치하지 않습니다.",
    u"\n비밀번호를 입력하세요.",
    u"\n4~6자로 입력하세요.",
    u"\n영문 또는 숫자만 입력할 수 있습니다.",
    u"\n폴더를 선택하세요.",
    u"\n블랙박스 비밀번호를 SD 카드에 저장했습니다.",
    u"\n암호화된 파일의 암호를 해제했습니다.",
    u"\n모든 항목을 삭제하시겠습니까?",
    u"\n재생을 멈춘 후 다시 시도하세요.",
    // 220
    u"\n재생 목록에서 항목을 선택하세요.",
    u"\nSD 카드를 연결하세요.",
    u"\nSD 카드가 없거나 쓰기 보호 상태입니다. SD 카드를 확인하세요.",
    u"\n사용자 정보를 SD 카드에 저장했습니다.",
    u"\n설정을 저장했습니다.",
    u"\n지도 캡처 데이터를 아래 폴더에 저장했습니다.",
    u"\n파일을 열 수 없습니다.",
    u"\n암호를 해제할 파일이 없습니다.",
    u"\nSD 데이터를 저장할 폴더를 선택하세요.",
    u"\n캡처 데이터를 저장할 폴더를 선택하세요.",
    // 230
    u"\n암호를 해제한 데이터를 저장할 폴더를 선택하세요.",
    u"\n인터넷에 연결할 수 없습니다.\n인터넷 연결을 확인하세요.",
    u"\n검색된 파일이 없습니다.",
    u"\n다운로드할 파일이 없습니다.",
    u"\n선택한 항목은 암호화된 파일이 아닙니다.",
    u"\n디스크 공간이 부족하여 파일 복사를 중지했습니다.",
    u"\n이 기능은 주행 기록 모드에서만 사용할 수 있습니다.",
    u"\n항목을 선택하세요.",
    u"\nSD 장치를 검색하고 있습니다.\n\n잠시 기다려 주세요...",
    u"\n페이지를 가져오지 못했습니다.",
    // 240
    u"\n스크립트 오류가 발생했습니다.",
    u"\n올바른 파일이 아닙니다.",
    u"\n이벤트 폴더를 선택하세요.",
    u"\n이벤트 파일을 아래 폴더에 저장했습니다.",
    u"\nSD 드라이브를 선택하세요.",
    u"\nOBD 정보가 없습니다.",
    u"\n주행 정보를 아래 경로에 저장했습니다.",
    u"\n올바른 주행 기록 파일이 아닙니다.",
    u"\n주행 시간을 표시합니다.",
    u"\n주행 시간을 표시하지 않습니다.",
    // 250
    u"\n주행 마커를 표시합니다.",
    u"\n주행 마커를 표시하지 않습니다.",
    u"\nSD 메모리를 포맷할 수 없습니다.\n파일 재생을 멈춘 후 다시 포맷하세요.",
    u"\n현재 버전이 최신 버전입니다.",
    u"\n뷰어 다운로드가 완료되었습니다.\n다운로드한 뷰어를 설치합니다.",
    u"\n펌웨어 다운로드가 완료되었습니다.\nSD 메모리를 PC에서 분리하여 블랙박스에 넣으세요.",
    u"\n파일을 다운로드하고 있습니다.\n잠시 기다려 주세요...",
    u"\nSD 메모리를 검색하고 있습니다.\n잠시 기다려 주세요...",
    u"\n경고: 포맷하면 SD 메모리의 모든 파일이 삭제됩니다.\n포맷하려면 [확인]을, 그렇지 않으면 [취소]를 "
    u"누르세요.",
    u"\n포맷이 완료되었습니다.",
    // 260
    u"\n포맷하지 못했습니다.\nSD 메모리를 사용 중인 다른 프로그램이 있는지 확인하세요.",
    u"\n다운로드하지 못했습니다.\n다시 다운로드하세요.",
    u"SD 검사에 실패했습니다.\nSD 메모리를 사용 중인 다른 프로그램이 있는지 확인하세요.",
    u"SD 검사에 실패했습니다.\nSD 메모리를 사용 중인 다른 프로그램이 있는지 확인하세요.",
    u"포맷하지 못했습니다.\nSD 메모리를 사용 중인 다른 프로그램이 있는지 확인하세요.",
    u"심각한 문제가 있어 SD를 검사할 수 없습니다.\nSD 메모리를 포맷하세요.",
    u"\nSD 검사 중입니다. 검사가 끝날 때까지 기다려 주세요.",
    // 267: event report
    u"이벤트 보고서",
    u"이벤트 폴더:",
    u"이벤트 날짜",
    // 270
    u"이벤트 시간",
    u"충격 방향",
    u"충격 방향별 합계",
    u"저장",
    u"인쇄",
    // 275: texts this program adds: update window
    u"\n업데이트 서버가 설정되어 있지 않습니다.\nEnv_Setup.txt의 SERVICES 구역에 있는 UPDATE_HOST "
    u"설정입니다.",
    u"쇼핑몰 페이지가 설정되어 있지 않습니다 (Env_Setup.txt의 SERVICES 구역, SHOP_URL).",
    u"다운로드를 중지하고 이 창을 닫을까요?",
    u"\n업데이트를 거부했습니다.\n받은 파일은 하나도 저장하지 않았습니다.",
    u"업데이트를 확인할 키가 설정되어 있지 않습니다 (UPDATE_PUBLIC_KEY).",
    // 280
    u"업데이트 서버에 서명이 없습니다.",
    u"서명이 맞지 않습니다.",
    u"파일이나 버전이 서명된 릴리스 목록과 다릅니다.",
    u"허용된 크기보다 큰 파일을 받았습니다.",
};

// These checks catch only a difference in length: an entry moved or missing in one array while
// another is added elsewhere still compiles.
static_assert(std::size(kEnglishTexts) == kTextCount, "English table must hold every entry");
static_assert(std::size(kKoreanTexts) == kTextCount, "Korean table must hold every entry");

// Kept constexpr so the group tables below can be constinit. `first` must lie between 0 and
// kTextCount for the pointer arithmetic to stay inside the arrays. The Korean pointer goes in the
// first slot and the English in the second, and Lookup reads the slot at the language value. The
// five null slots are never reached through the functions here, since every language is normalized
// first.
constexpr TextTable MakeTable(int first) {
  return {kKoreanTexts + first, kEnglishTexts + first, nullptr, nullptr, nullptr, nullptr, nullptr};
}

// Starts as Korean until SetLanguage runs. Loads and stores are relaxed: each read sees some
// stored language, and no other data is ordered with it.
std::atomic<int> g_language{kKorean};

// Any value other than kKorean, negative or out of range included, becomes kEnglish, so only two
// values are ever stored or looked up.
int Normalize(int language) {
  return language == kKorean ? kKorean : kEnglish;
}

// Only kKorean selects the Korean array; the slots chosen here and in the table must agree for
// Lookup's range test to pass.
const char16_t* const* ArrayFor(int language) {
  return language == kKorean ? kKoreanTexts : kEnglishTexts;
}

// Checks that the group pointer lies inside this language's array. It then adds the index and
// checks the result against the whole array, returning an empty string on either failure.
QString Lookup(const TextTable& table, int i, int language) {
  const char16_t* const* base = ArrayFor(language);
  // The table's start for this language, through TextTable's own subscript; a null slot fails the
  // test below.
  const char16_t* const* first = table[language];
  // A table not built over this array has no valid position in it.
  const std::less<const char16_t* const*> before;
  // A start equal to the array's end passes this test, but then any index of 0 or more fails the
  // entry test below.
  if (first == nullptr || before(first, base) || before(base + kTextCount, first)) return {};
  // A 64-bit sum keeps offset plus a large index from overflowing int. Only the whole array's
  // bounds are checked, so an index past a group's end reads into the next group. Example:
  // kTextSdWindow (78) with i 25 gives entry 103, "Capacity".
  const std::int64_t entry = static_cast<std::int64_t>(first - base) + i;
  if (entry < 0 || entry >= kTextCount) return {};
  // Entries 169 and 207 are empty strings, so such an entry returns the same empty QString as a
  // failed lookup.
  return QString::fromUtf16(base[entry]);
}

}  // namespace

// Each offset is the group marker in both arrays: GetText(kTextButtons, 1) gives "Cancel" in
// English and "취소" in Korean.
constinit const TextTable kTextButtons = MakeTable(0);
constinit const TextTable kTextLanguages = MakeTable(6);
constinit const TextTable kTextMap = MakeTable(13);
constinit const TextTable kTextFilePassword = MakeTable(15);
constinit const TextTable kTextViewerSetup = MakeTable(18);
constinit const TextTable kTextSdPassword = MakeTable(36);
constinit const TextTable kTextDeviceSetup = MakeTable(44);
constinit const TextTable kTextDetailSearch = MakeTable(72);
// The SD window group runs from 78 through 117; its entries include the format pane's labels and
// the video-type choices.
constinit const TextTable kTextSdWindow = MakeTable(78);
constinit const TextTable kTextWrongPassword = MakeTable(118);
constinit const TextTable kTextDownload = MakeTable(121);
constinit const TextTable kTextProgramInfo = MakeTable(125);
// RecordingType's values 0 to 3 index this group directly: type 2 gives entry 139, "Parking".
constinit const TextTable kTextListHeaders = MakeTable(137);
constinit const TextTable kTextRoute = MakeTable(150);
constinit const TextTable kTextTooltips = MakeTable(170);
// Message 13 here is entry 221, "Please connect SD card."; message 14 is entry 222, the
// no-card-or-write-protected text.
constinit const TextTable kTextMessages = MakeTable(208);
constinit const TextTable kTextEventReport = MakeTable(267);
// The last group: indices 0 to 8 reach the array's final entry, 283; index 9 falls past kTextCount
// and yields an empty string.
constinit const TextTable kTextUpdate = MakeTable(275);

// Stores the normalized value. Strings fetched after this follow the new language, but strings
// already built keep their old text.
void SetLanguage(int index) {
  g_language.store(Normalize(index), std::memory_order_relaxed);
}

// Returns only kKorean or kEnglish, since every store goes through Normalize.
int GetLanguage() {
  return g_language.load(std::memory_order_relaxed);
}

// Reads the language once per call, so a lookup never mixes the two arrays.
QString GetText(const TextTable& table, int i) {
  return Lookup(table, i, GetLanguage());
}

// Uses the given language instead of the current one and normalizes it first, so any non-Korean
// value reads English.
QString GetTextIn(const TextTable& table, int i, int language) {
  return Lookup(table, i, Normalize(language));
}

// Reads by absolute position, bypassing the group tables. Entries outside 0 to kTextCount-1 give
// an empty string; TextEntry(221, kEnglish) gives "\nPlease connect SD card.".
QString TextEntry(int entry, int language) {
  if (entry < 0 || entry >= kTextCount) return {};
  return QString::fromUtf16(ArrayFor(Normalize(language))[entry]);
}

namespace {

// The key-list texts: the first three are the list's title and column headings, then one line per
// key action. The Korean array below must keep the same order.
const char16_t* const kEnglishKeyTexts[] = {
    u"Keys",
    u"Key",
    u"Action",
    u"Close",
    u"Play / pause",
    u"Speed up / speed down",
    u"Sound off / on",
    u"Volume up / down",
    u"Move back / forward on the graph",
    u"Next / previous event (2 seconds before it)",
    u"Video mode: side by side, front large, rear large",
    u"Full screen (also a double-click on a picture)",
    u"Leave full screen",
    u"Open files",
    u"This list of keys",
};

// Each entry matches the English entry at the same position.
const char16_t* const kKoreanKeyTexts[] = {
    u"단축키",
    u"키",
    u"기능",
    u"닫기",
    u"재생 / 일시정지",
    u"재생 속도 올리기 / 내리기",
    u"소리 끄기 / 켜기",
    u"볼륨 올리기 / 내리기",
    u"그래프에서 뒤로 / 앞으로 이동",
    u"다음 / 이전 이벤트 (이벤트 2초 전)",
    u"영상 모드: 나란히, 전방 크게, 후방 크게",
    u"전체 화면 (영상을 두 번 클릭해도 됩니다)",
    u"전체 화면 끝내기",
    u"파일 열기",
    u"단축키 목록",
};

// As with the main arrays, only the lengths are checked, not the alignment of entries.
static_assert(std::size(kEnglishKeyTexts) == kKeyTextCount, "English key texts must hold every entry");
static_assert(std::size(kKoreanKeyTexts) == kKeyTextCount, "Korean key texts must hold every entry");

}  // namespace

// Takes the language from the caller, not from the current setting. Any value other than kKorean
// reads English, and an out-of-range text gives an empty string.
QString GetKeyText(KeyText text, int language) {
  if (text < 0 || text >= kKeyTextCount) return {};
  return QString::fromUtf16(language == kKorean ? kKoreanKeyTexts[text] : kEnglishKeyTexts[text]);
}

}  // namespace kv
