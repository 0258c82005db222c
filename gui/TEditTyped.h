#pragma once

#include <QLineEdit>

// The edit field of amounts, margins, counts and widths. Of kind Number it takes digits, "+",
// "-", "E", "e" and one decimal separator (a typed "." or "," enters as ","); of kind
// WholeNumber digits and signs only; of kind Amount digits and "," (the amount check judges the
// decimals); of kind Digits digits only. Backspace and the editing keys work as usual, Enter moves
// to the next field, and any other character is refused with a beep. Pasted text gets in only
// when every character would have been accepted typed.
class TEditTyped : public QLineEdit
{
    Q_OBJECT
public:
    enum class Kind {
        Number,      // digits, signs, exponent, one decimal separator
        WholeNumber, // digits and signs
        Amount,      // digits and the decimal comma (a typed "." enters as ",")
        Digits,      // digits only
    };

    explicit TEditTyped(Kind kind = Kind::Number, QWidget *parent = nullptr);

    Kind kind() const { return m_kind; }
    void setKind(Kind kind) { m_kind = kind; }

    // The character as the field would take it from the keyboard at this text ("," for "."),
    // or a null character when it is refused.
    QChar accepted(QChar typed, const QString &currentText) const;
    // Puts text in over the selection as if typed: all of it when every character is accepted,
    // else nothing, with a beep.
    void insertTyped(const QString &text);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    Kind m_kind;
};
