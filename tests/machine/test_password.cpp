// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include "PasswordHash.hpp"

TEST(PasswordHash, RoundTripAndSaltedForm) {
    const std::string a = PasswordHash::hash("geheim");
    const std::string b = PasswordHash::hash("geheim");
    EXPECT_NE(a, b); // fresh salt each time
    EXPECT_EQ(a.rfind("pbkdf2-sha256$150000$", 0), 0u);
    EXPECT_EQ(a.find("geheim"), std::string::npos);
    EXPECT_TRUE(PasswordHash::isHashed(a));
    EXPECT_TRUE(PasswordHash::verify("geheim", a));
    EXPECT_FALSE(PasswordHash::verify("Geheim", a));
    EXPECT_FALSE(PasswordHash::verify("", a));
}

TEST(PasswordHash, StrictParsing) {
    const std::string good = PasswordHash::hash("x");
    const std::string salt_hash = good.substr(good.find('$', 14) + 1);
    const std::string cases[] = {
        "",
        "pbkdf2-sha256",
        "pbkdf2-sha256$150000$",
        "pbkdf2-sha1$150000$" + salt_hash,
        "pbkdf2-sha256$99999$" + salt_hash,   // too few iterations
        "pbkdf2-sha256$1000001$" + salt_hash, // more than a check may cost
        "pbkdf2-sha256$10000000$" + salt_hash,
        "pbkdf2-sha256$1e6$" + salt_hash,
        "pbkdf2-sha256$150000$AAAA$AAAA", // wrong lengths
        good + "$extra",
        "$150000$" + salt_hash,
    };
    for (const auto& c : cases)
        EXPECT_FALSE(PasswordHash::isHashed(c)) << c;
}

TEST(PasswordHash, PlainValueFromAnOlderFile) {
    EXPECT_TRUE(PasswordHash::verify("old", "old"));
    EXPECT_FALSE(PasswordHash::verify("ol", "old"));
    const std::string n = PasswordHash::normalize("old");
    EXPECT_TRUE(PasswordHash::isHashed(n));
    EXPECT_TRUE(PasswordHash::verify("old", n));
    EXPECT_EQ(PasswordHash::normalize(n), n);
    EXPECT_EQ(PasswordHash::normalize(""), "");
}

// Keys reach the machine as one byte per character (ä is 0xE4); the file and the settings
// window hold UTF-8. Every way in must hash the typed form.
TEST(PasswordHash, HostTextIsHashedAsItIsTyped) {
    const std::string typed = "p\xE4ss";
    EXPECT_EQ(PasswordHash::typedForm("p\xC3\xA4ss"), typed);
    EXPECT_EQ(PasswordHash::typedForm("\xE2\x82\xAC"), "?"); // no key types it
    EXPECT_TRUE(PasswordHash::verify(typed, PasswordHash::normalize("p\xC3\xA4ss")));
    EXPECT_FALSE(PasswordHash::verify("p\xC3\xA4ss", PasswordHash::normalize("p\xC3\xA4ss")));
    EXPECT_TRUE(PasswordHash::verify(typed, "p\xC3\xA4ss")); // a plain value held in memory
}

// The most a stored form may ask for still works ("pw", salt bytes 0 to 15).
TEST(PasswordHash, AFormAtTheIterationCapIsChecked) {
    const std::string atCap =
        "pbkdf2-sha256$1000000$AAECAwQFBgcICQoLDA0ODw==$XbeY7YhLp+PIAl2KlgIER+zLOjyjZlRWHw8wKy5u//4=";
    EXPECT_TRUE(PasswordHash::isHashed(atCap));
    EXPECT_TRUE(PasswordHash::verify("pw", atCap));
}
