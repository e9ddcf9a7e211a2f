#pragma once

#include <QSettings>
#include <QString>

// The user's settings store: only the look, the recent files and the window layout.
namespace AppSettings {

inline constexpr const char* Organisation = "Local AppWizard-Generated Applications";
inline constexpr const char* Application = "Brennic";
inline constexpr const char* LookKey = "ApplicationLook";
inline constexpr const char* GeometryKey = "Workspace/Geometry";
inline constexpr const char* StateKey = "Workspace/State";

inline QSettings open()
{
    return QSettings(QString::fromLatin1(Organisation), QString::fromLatin1(Application));
}

}
