#include "cli/CliWindow.h"

#include "engine/RandomnessReport.h"
#include "text/Language.h"

namespace cli {

void CliWindow::setMessageText(const QString &t)
{
    text = t;
    if (!encryptMode && showDecryptedText)
        showDecryptedText(text);
}

QString CliWindow::encryptButtonCaption() const
{
    return Language::ProgramText(24);
}

QString CliWindow::decryptButtonCaption() const
{
    return Language::ProgramText(25);
}

QString CliWindow::encryptOptionCaption() const
{
    return Language::ProgramText(1);
}

void CliWindow::ClearRM()
{
    EncDecMsg2::dblRandomnessMeasure[0] = -1;
    EncDecMsg2::dblRandomnessMeasure[1] = -1;
}

void CliWindow::cmdSpecifyFile_Click(int index)
{
    // There is nothing to choose interactively: the file to append and the
    // folder come from the command line.
    if (index != 1)
        return;
    m_folder = saveDir;
    if (!m_folder.isEmpty())
        files[1] = m_folder;
}

} // namespace cli
