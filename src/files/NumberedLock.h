#pragma once
// A number held among the running copies of the program of one user: the
// first free of a few numbered lock files in the work root, locked for as
// long as the holder lives. The lock goes with the process however it ends,
// so a copy that was killed frees its number too. The window uses it to
// stand clear of the windows already open.

#include <QString>

class NumberedLock {
public:
    // Takes the first of "<base>0.lock" to "<base>N.lock" (N = count - 1)
    // in the work root that no other process holds; none when all are held
    // or there is no work root.
    NumberedLock(const QString &base, int count);
    ~NumberedLock();
    NumberedLock(const NumberedLock &) = delete;
    NumberedLock &operator=(const NumberedLock &) = delete;

    // The number held, from 0; -1 when none could be taken.
    int number() const { return m_number; }

private:
    int m_fd = -1;
    int m_number = -1;
};
