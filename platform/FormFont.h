#pragma once
// The windows' fonts: the design's faces, with the metric-compatible faces that
// stand in for them where the system lacks them.
#include <QFont>
#include <QString>

#include <initializer_list>

// The first of the families that the system has, at a character height in pixels.
QFont fontOf(std::initializer_list<QString> families, int pixelSize, bool bold = false);

// The forms' own font: "MS Sans Serif" at a character height of 11 px, or the
// faces that stand in for it. Text measured in it (the account window's line
// count) is measured in whichever face is in force.
QFont formFont();
