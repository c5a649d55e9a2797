// The window every screen of the platform runs in: a full-screen window of
// the layer with two soft keys, whose content is Qt widgets so that the
// desktop's input method works in every text field, run modally until a
// soft key gives its command.
#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <map>

#include "platform/ui/ui.h"

class QScrollArea;
class QWidget;

// A full-screen window over owner's top-level window, titled title, with
// the soft keys left (giving leftCommand) and right (rightCommand; also
// Escape and closing the window). Returns NULL when the window cannot be
// made. PimScreenDestroy frees it.
HWND PimScreenCreate(HWND owner, const wchar_t *title, const wchar_t *left, int leftCommand, const wchar_t *right,
                     int rightCommand);

// Destroys a screen with its soft-key menu. This function can't fail.
void PimScreenDestroy(HWND screen);

// The screen's content area, made on the first call: a scroll area filling
// the window in the screens' font. Owned by the window.
QScrollArea *PimScreenContent(HWND screen);

// The field that takes the keyboard when the screen opens.
void PimScreenSetFirstField(HWND screen, QWidget *field);

// Ends PimScreenRun with command, as a soft key would (from the content's
// own keys and clicks). This function can't fail.
void PimScreenFinish(HWND screen, int command);

// Runs the screen, its owner disabled, until a soft key (or the driver's
// answer) gives a command; returns the command.
int PimScreenRun(HWND screen);

// Gives the keyboard back to the owner's top-level window after a screen.
void PimScreenReactivateOwner(HWND owner);

// Enter while the input method composes only confirms the composition: the
// field commits what is being composed and nothing else hears the key. A
// bare Enter does nothing in a field, or calls onEnter with the field when
// it is set.
class CompositionGuard : public QObject {
public:
    using QObject::QObject;
    std::function<void(QObject *field)> onEnter;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    std::map<QObject *, QString> composing_;
};
