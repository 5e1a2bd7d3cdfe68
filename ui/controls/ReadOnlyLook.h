#pragma once

class QLineEdit;

// Makes a line edit read-only or editable and shows which: a field that
// takes no typing is drawn on the window's colour, not on the white of an
// editable field, and takes no focus, so it does not look as if it waited
// for the user.
void SetReadOnlyLook(QLineEdit* edit, bool readOnly);
