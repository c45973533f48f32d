#pragma once
// Message boxes on the command line: the engine's messages go to standard
// error, and its questions are answered as the command line says, without
// asking anyone.

#include "platform/Services.h"

#include <QString>

namespace cli {

class CliMessages final : public platform::MessageBoxService {
public:
    // Whether to go on with data whose digest does not match.
    bool acceptUnverified = false;

    platform::Button show(QWidget *owner, const QString &title, const QString &text,
                          platform::Buttons buttons, platform::Icon icon,
                          platform::Button defaultButton) override;
};

// Writes one message (any number of lines) to standard error.
void PrintError(const QString &text);

} // namespace cli
