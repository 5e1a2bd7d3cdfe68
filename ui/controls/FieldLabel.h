#pragma once
#include <string>

class QWidget;

// The name a field goes by in the messages about what was typed into it,
// read from the form's labels: the label whose buddy the field is, else the
// nearest label on the field's row left of it (a label without letters, such
// as a "( ):" marker, names nothing). Only the labels among scope's children
// are looked at; the name is the label's text without its mnemonic marker
// and trailing colon. Empty when no label names the field.
std::string FieldNameFromLabels(const QWidget* field, const QWidget* scope);
