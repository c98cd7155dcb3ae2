#pragma once

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QWidget>

#include <gtest/gtest.h>

// The named control of a dialog; fails the test when it is missing.
template<class T>
T *Control(const QWidget *dialog, const char *name)
{
    T *control = dialog->findChild<T *>(QString::fromLatin1(name));
    EXPECT_NE(control, nullptr) << name;
    return control;
}

inline void Click(const QWidget *dialog, const char *button)
{
    if (auto *b = Control<QAbstractButton>(dialog, button))
        b->click();
}

inline void Type(const QWidget *dialog, const char *edit, const QString &text)
{
    if (auto *e = Control<QLineEdit>(dialog, edit)) {
        e->clear();
        e->insert(text);
    }
}

// The information line's text while it is shown, empty while hidden.
inline QString Information(const QWidget *dialog)
{
    const QLabel *label = Control<QLabel>(dialog, "lblInformation");
    return label && !label->isHidden() ? label->text() : QString();
}
