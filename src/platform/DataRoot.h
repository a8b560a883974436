#pragma once
#include <QString>

namespace kv {

// The folder that holds everything the viewer writes on this computer: $KESTRIVANE_HOME when set,
// else ~/VerizIvi. Never ends with a separator. A relative $KESTRIVANE_HOME is never used (it
// would depend on the folder the program was started from): the programs refuse to start with
// DataRootError(), and DataRoot() keeps to ~/VerizIvi for any caller that runs regardless.
QString DataRoot();

// Why the data root cannot be used, for the user; empty when it can.
QString DataRootError();

// DataRoot() joined with a relative path ("CAPTURE", "SW/Kestrivane").
QString DataPath(const QString& relative);

// The fixed files and folders under the data root.
QString SettingsFilePath();         // Env_Setup.txt
QString FrontWorkCopyPath();        // DecodedFrontData.dat
QString RearWorkCopyPath();         // DecodedRearData.dat
QString DefaultSdFolder();          // SD
QString DefaultCaptureFolder();     // CAPTURE
QString DefaultDecryptionFolder();  // DECRYPTION
QString EventReportFolder();        // EVENT
QString ObdFolder();                // OBD
QString UpdateFolder();             // SW
QString PrintFilePath();            // CAPTURE/VerizIvi_Capture.png
QString InstanceLockPath();         // .kestrivane.lock

// Creates the data root and its fixed folders, each 0700 when made here (they hold the user's
// footage and the settings file with the services' secrets); false when the root cannot be made.
bool EnsureDataFolders();

}  // namespace kv
