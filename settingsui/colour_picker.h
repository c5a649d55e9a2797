// The colour picker: one colour by hue, saturation and lightness (trackbars
// or edit boxes) or by red, green and blue (edit boxes), with previews.
#pragma once

#include "platform/ui/ui.h"

// Runs the picker (dialog 102 of owner's instance) modally over owner on the
// colour at colour. "決定" stores the picked colour there; every other way
// out leaves it as it was. Returns the dialog's result (IDOK, IDCANCEL, or
// -1 when the dialog cannot be made). The dialog is titled with the name
// of the colour being changed (title; the resource's title when NULL).
intptr_t PickColour(HWND owner, COLORREF *colour, LPCWSTR title);

// The picker's dialog procedure.
BOOL ColourPickerDialog(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam);
