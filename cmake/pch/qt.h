// What cmake/pch/plain.h holds and the Qt widgets, painting and core
// headers, precompiled once per build for every library and program that
// uses Qt (cmake/kvx_precompiled.cmake).
#include "cmake/pch/plain.h"

#include <QtCore/QtCore>
#include <QtGui/QtGui>
#include <QtWidgets/QtWidgets>
