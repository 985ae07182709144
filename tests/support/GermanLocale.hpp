// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The process under a German locale (decimal comma), as a desktop's toolkit sets it, for
// the length of one test; the locale before comes back at the end.
#include <clocale>
#include <string>

class GermanLocale {
  public:
    GermanLocale() {
        const char* before = std::setlocale(LC_ALL, nullptr);
        saved_ = before ? before : "C";
        for (const char* name : {"de_DE.UTF-8", "de_DE.utf8"})
            if (std::setlocale(LC_ALL, name)) {
                active_ = true;
                break;
            }
    }
    ~GermanLocale() { std::setlocale(LC_ALL, saved_.c_str()); }
    GermanLocale(const GermanLocale&) = delete;
    GermanLocale& operator=(const GermanLocale&) = delete;

    // False where the locale is not installed: the test skips.
    bool active() const { return active_ && std::localeconv()->decimal_point == std::string(","); }

  private:
    std::string saved_;
    bool active_ = false;
};

#define SKIP_WITHOUT_GERMAN_LOCALE(locale)                                                                   \
    if (!(locale).active()) GTEST_SKIP() << "the locale de_DE.UTF-8 is not installed (locale-gen)"
