#pragma once
#include <QString>

namespace kv {

// The folder that holds everything the viewer writes on this computer: $KESTRIVANE_HOME when set,
// else ~/VerizIvi. Never ends with a separator.
QString DataRoot();

// DataRoot() joined with a relative path ("CAPTURE", "SW/Kestrivane").
QString DataPath(const QString& relative);

// The fixed files and folders under the data root.
QString SettingsFilePath();       // Env_Setup.txt
QString FrontWorkCopyPath();      // DecodedFrontData.dat
QString RearWorkCopyPath();       // DecodedRearData.dat
QString DefaultSdFolder();        // SD
QString DefaultCaptureFolder();   // CAPTURE
QString DefaultDecryptionFolder();// DECRYPTION
QString EventReportFolder();      // EVENT
QString ObdFolder();              // OBD
QString UpdateFolder();           // SW
QString PrintFilePath();          // CAPTURE/VerizIvi_Capture.png
QString InstanceLockPath();       // .kestrivane.lock

// Creates the data root and its fixed folders; false when the root cannot be made.
bool EnsureDataFolders();

}  // namespace kv
