// Which build this is: the version of the project and the commit the
// programs were built from, as "--version" and the help show them. The
// definitions are written at build time by cmake/BuildInfo.cmake.
#pragma once

namespace BuildInfo {

// The project's version, such as "0.1.0".
const char *Version();

// The commit the build is from: its full hash, with "-dirty" appended when
// tracked files had uncommitted changes; "unknown" when the source was not a
// git work tree (a source archive) and nobody named the commit.
const char *Commit();

// "0.1.0 (commit <hash>)": what "--version" prints after the program's name.
const char *VersionAndCommit();

} // namespace BuildInfo
