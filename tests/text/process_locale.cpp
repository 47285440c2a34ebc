// SPDX-License-Identifier: GPL-3.0-or-later
// Every test of this program runs under the process locale named by LC_ALL
// (ctest runs the suite under "C" and again under de_DE.UTF-8), set the way
// a Qt application sets it at start: the C library's locale from the
// environment, and Qt's default locale from the system one. The conversions
// must give the same results under both, since they take the separator as a
// parameter.
#include <gtest/gtest.h>

#include <QLocale>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

class ProcessLocale : public ::testing::Environment
{
public:
    void SetUp() override
    {
        // The build compiles the German locale into the build tree.
        setenv("LOCPATH", NUMBER_TEXT_TEST_LOCALES, /*overwrite=*/0);
        std::setlocale(LC_ALL, "");
        QLocale::setDefault(QLocale::system());
    }
};

[[maybe_unused]] const auto* const ProcessLocaleRegistered
    = ::testing::AddGlobalTestEnvironment(new ProcessLocale);

// Proves the German run really changes what locale-dependent code would see;
// without that, running the tables again would prove nothing.
TEST(ProcessLocale, GermanRunChangesTheLocale)
{
    const char* requested = std::getenv("LC_ALL");
    if (requested == nullptr || std::string(requested) != "de_DE.UTF-8")
        GTEST_SKIP() << "not the German run (LC_ALL is " << (requested ? requested : "unset")
                     << ")";

    EXPECT_EQ(QLocale().decimalPoint(), QStringLiteral(","));
    EXPECT_EQ(QLocale::system().decimalPoint(), QStringLiteral(","));

    char printed[16];
    std::snprintf(printed, sizeof printed, "%.1f", 1.5);
    if (std::string(printed) != "1,5")
        GTEST_SKIP() << "the C library has no compiled de_DE.UTF-8 locale (LOCPATH="
                     << (std::getenv("LOCPATH") ? std::getenv("LOCPATH") : "unset")
                     << "); only Qt's locale was switched for this run";
    EXPECT_EQ(std::strtod("2,5", nullptr), 2.5);
}

}  // namespace
