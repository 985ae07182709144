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
        "pbkdf2-sha256$1e6$" + salt_hash,
        "pbkdf2-sha256$150000$AAAA$AAAA",       // wrong lengths
        good + "$extra",
        "$150000$" + salt_hash,
    };
    for (const auto& c : cases) EXPECT_FALSE(PasswordHash::isHashed(c)) << c;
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
