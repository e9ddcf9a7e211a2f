#pragma once

#include <QString>

// The name of the file's root element, from its first megabyte. Only a regular file that
// has content is read, so a device or a file under /proc (which says it is empty) is never
// waited for; empty when there is no such file or no element there.
QString rootElementOf(const QString& path);
