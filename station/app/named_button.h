#pragma once

#include <QString>

class QLayout;
class QPushButton;
class QWidget;

// A push button of the window under its control name (language files and
// branding find it by that name), placed at the end of `layout`.
QPushButton *add_named_button(QWidget *parent, QLayout *layout, const char *name, const QString &caption,
                              bool checkable = false);
