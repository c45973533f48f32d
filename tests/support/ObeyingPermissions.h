#pragma once
// Permission checks for the superuser too. The superuser reads and searches
// past file permissions, so a test of what the program does with a file it
// may not read would pass for the wrong reason or be skipped. While an
// ObeyingPermissions lives, the calling thread lays down the two
// capabilities that allow that (reading and searching past permissions) and
// takes them up again at its end; for anyone else it changes nothing.

#include <cstring>
#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace testfiles {

class ObeyingPermissions {
public:
    ObeyingPermissions()
    {
        if (::geteuid() != 0) {
            m_obeyed = true;
            return;
        }
        m_header.version = _LINUX_CAPABILITY_VERSION_3;
        m_header.pid = 0;
        if (::syscall(SYS_capget, &m_header, m_saved) != 0)
            return;
        __user_cap_data_struct lowered[2];
        std::memcpy(lowered, m_saved, sizeof lowered);
        for (const int capability : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH})
            lowered[capability / 32].effective &= ~(1u << (capability % 32));
        m_lowered = ::syscall(SYS_capset, &m_header, lowered) == 0;
        m_obeyed = m_lowered;
    }
    ~ObeyingPermissions()
    {
        if (m_lowered)
            (void)::syscall(SYS_capset, &m_header, m_saved);
    }
    ObeyingPermissions(const ObeyingPermissions &) = delete;
    ObeyingPermissions &operator=(const ObeyingPermissions &) = delete;

    // Whether permissions now hold for this thread; false when the
    // superuser could not lay the capabilities down (skip the test then).
    bool obeyed() const { return m_obeyed; }

private:
    __user_cap_header_struct m_header {};
    __user_cap_data_struct m_saved[2] {};
    bool m_lowered = false;
    bool m_obeyed = false;
};

} // namespace testfiles
