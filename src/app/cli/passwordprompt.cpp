/*
 * Reads passwords for the command-line verbs. On a terminal it prompts on standard error and turns
 * echo off for the read. Otherwise it takes one line from standard input, so a password can be
 * piped in. EchoOff saves the terminal mode and restores it in its destructor, so echo comes back
 * even when the read throws.
 */
#include "app/cli/passwordprompt.h"

#include "common/error.h"

#include <cstdio>
#include <iostream>
#include <string>

#ifdef Q_OS_WIN
#include <io.h>
#include <windows.h>
#else
#include <termios.h>
#include <unistd.h>
#endif

using namespace Qt::StringLiterals;

namespace cbc {

namespace {

bool stdinIsTerminal()
{
#ifdef Q_OS_WIN
    return _isatty(_fileno(stdin));
#else
    return isatty(STDIN_FILENO);
#endif
}

// Turns terminal echo off for its lifetime.
class EchoOff
{
public:
    EchoOff()
    {
#ifdef Q_OS_WIN
        m_handle = GetStdHandle(STD_INPUT_HANDLE);
        GetConsoleMode(m_handle, &m_mode);
        SetConsoleMode(m_handle, m_mode & ~DWORD(ENABLE_ECHO_INPUT));
#else
        tcgetattr(STDIN_FILENO, &m_saved);
        termios silent = m_saved;
        silent.c_lflag &= ~tcflag_t(ECHO);
        tcsetattr(STDIN_FILENO, TCSANOW, &silent);
#endif
    }
    ~EchoOff()
    {
#ifdef Q_OS_WIN
        SetConsoleMode(m_handle, m_mode);
#else
        tcsetattr(STDIN_FILENO, TCSANOW, &m_saved);
#endif
    }
    EchoOff(const EchoOff &) = delete;
    EchoOff &operator=(const EchoOff &) = delete;

private:
#ifdef Q_OS_WIN
    HANDLE m_handle;
    DWORD m_mode = 0;
#else
    termios m_saved{};
#endif
};

QString readLine()
{
    std::string line;
    if (!std::getline(std::cin, line))
        throw Error(u"没有读到密码"_s);
    // A line piped with CR LF endings keeps its CR after getline, which removes only the LF.
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return QString::fromUtf8(line);
}

QString promptHidden(const QString &prompt)
{
    // The prompt goes to standard error so it stays out of redirected output, and it is flushed
    // before echo is turned off.
    std::cerr << prompt.toStdString() << std::flush;
    EchoOff echoOff;
    QString value = readLine();
    // Echo was off, so the user's Enter left no line break; this supplies it.
    std::cerr << std::endl;
    return value;
}

} // namespace

QString readNewPassword(const QString &userName)
{
    QString password;
    if (stdinIsTerminal()) {
        password = promptHidden(u"用户 %1 的密码: "_s.arg(userName));
        if (promptHidden(u"再次输入密码: "_s) != password)
            throw Error(u"两次输入的密码不一致"_s);
    } else {
        password = readLine();
    }
    if (password.trimmed().isEmpty())
        throw Error(u"密码不能为空"_s);
    return password;
}

QString readPassword(const QString &userName)
{
    return stdinIsTerminal() ? promptHidden(u"用户 %1 的密码: "_s.arg(userName)) : readLine();
}

} // namespace cbc
