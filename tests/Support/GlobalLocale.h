#pragma once

#include <locale>
#include <string>

namespace TestSupport {

// Numbers as some hosts' global locale writes them: a decimal comma and
// thousands grouped with points.
class CommaNumbers final : public std::numpunct<char> {
protected:
    char do_decimal_point() const override { return ','; }
    char do_thousands_sep() const override { return '.'; }
    std::string do_grouping() const override { return "\3"; }
};

// Makes the locale the process's global C++ locale while it lives. Streams
// made meanwhile take it up; the C library's locale stays as it is.
class GlobalLocale {
public:
    explicit GlobalLocale(const std::locale& locale) : m_previous(std::locale::global(locale)) {}
    ~GlobalLocale() { std::locale::global(m_previous); }
    GlobalLocale(const GlobalLocale&) = delete;
    GlobalLocale& operator=(const GlobalLocale&) = delete;

    // The classic locale with CommaNumbers.
    static std::locale CommaLocale() { return std::locale(std::locale::classic(), new CommaNumbers); }

private:
    std::locale m_previous;
};

}  // namespace TestSupport
