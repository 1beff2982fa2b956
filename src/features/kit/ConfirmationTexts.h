#pragma once
// The words of a confirmation: its title, the destructive button's title and what the step will do.
#include <QString>

namespace ovra {

struct ConfirmationTexts {
    QString title, button, message;
};

} // namespace ovra
