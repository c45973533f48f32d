#pragma once
// The help's About line: which build this is, as "sealpost --version" names
// it, with the version and the commit the program was built from, in the
// current language (program text 720).

#include "text/Language.h"
#include "util/BuildInfo.h"

#include <QString>

inline QString AboutLine()
{
    return Language::ProgramText(720).arg(QString::fromLatin1(BuildInfo::Version()),
                                          QString::fromLatin1(BuildInfo::Commit()));
}
