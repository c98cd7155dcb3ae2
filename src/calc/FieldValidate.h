#pragma once

#include <QString>

// The check a tool's numeric input field makes on every change: the field's
// constraint text is a lower bound ("0", "0.999") or "min,max". A refused
// value (or a constraint that is not a number) shows the field's message
// under "输入数据错误"; the field then keeps its previous value.
struct TFieldConstraint
{
    QString Constraint;
    QString ErrorMessage;
};

// Whether `value` is accepted by `constraint` (no message).
bool FieldAccepts(const QString &constraint, double value);
// FieldAccepts, telling the user the field's message when it is not.
bool FieldValidate(const TFieldConstraint &field, double value);
