#pragma once
// A browser that fills the widget holding it.
#include "Desktop.h"

#include <memory>

class QWidget;

// A browser made by the desktop as a child of the holder, laid out to fill it
// with no margin, so that it follows the holder's size.
std::unique_ptr<Browser> browserFilling(const Desktop &desktop, QWidget *holder);
