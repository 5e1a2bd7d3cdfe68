#pragma once
#include <QColor>
#include <QPixmap>

// The screen buttons along the black strip at the top of the screen views:
// our own picture of one, a flat bar in the state's colour with a light dot
// at its left.
constexpr int kScreenButtonWidth = 124;
constexpr int kScreenButtonHeight = 20;
QPixmap ScreenButtonPicture(const QColor& colour);
