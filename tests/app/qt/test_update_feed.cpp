// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include "QtUpdateFeed.hpp"

namespace {

// Feeds literal XML to QtUpdateFeed::parse() and checks three outcomes: a list of items, no result
// with an error text, and a list that is empty. A caller must tell the last two apart, since a
// channel without items is still a valid feed.
TEST(UpdateFeed, ReadsItemsFromElementsAndEnclosures) {
    const QByteArray xml = R"(<?xml version="1.0"?>
<rss version="2.0" xmlns:u="http://example.invalid/xml-namespaces/updates">
  <channel>
    <title>Pelmora</title>
    <item>
      <title>Pelmora 1.1</title>
      <u:version>1.1.0</u:version>
      <u:shortVersionString>1.1</u:shortVersionString>
      <link>https://example.invalid/pelmora/1.1</link>
    </item>
    <item>
      <title>Pelmora 1.2</title>
      <u:releaseNotesLink>https://example.invalid/pelmora/1.2/notes</u:releaseNotesLink>
      <enclosure url="https://example.invalid/pelmora-1.2.tar.gz" u:version="1.2.0" u:shortVersionString="1.2" />
    </item>
  </channel>
</rss>)";
    QString error;
    const auto items = QtUpdateFeed::parse(xml, &error);
    ASSERT_TRUE(items) << error.toStdString();
    ASSERT_EQ(items->size(), 2u);
    EXPECT_EQ((*items)[0].version, "1.1.0");
    EXPECT_EQ((*items)[0].displayVersion, "1.1");
    EXPECT_EQ((*items)[0].title, "Pelmora 1.1");
    EXPECT_EQ((*items)[0].releasePage, "https://example.invalid/pelmora/1.1");
    // Version and display version come from the enclosure's attributes here, where the first item
    // has them as elements; both forms have to fill the same fields.
    EXPECT_EQ((*items)[1].version, "1.2.0");
    EXPECT_EQ((*items)[1].displayVersion, "1.2");
    EXPECT_EQ((*items)[1].releasePage, "https://example.invalid/pelmora/1.2/notes"); // no link: the notes
}

TEST(UpdateFeed, RejectsWhatIsNoFeed) {
    // In the last case each entity is ten times as long as the one before: a is 10 characters, e
    // is 100,000, and the three in the title would make 300,000.
    const char* bad[] = {
        "<rss><channel><item><title>cut",      // broken off
        "<html><body>Not found</body></html>", // an error page
        "",
        // Entities that would grow without end are not expanded.
        "<?xml version=\"1.0\"?><!DOCTYPE r [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b "
        "\"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">"
        "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\"><!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\">"
        "<!ENTITY e \"&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;\">]><rss><channel><item><title>&e;&e;&e;</title></item>"
        "</channel></rss>",
    };
    for (const char* xml : bad) {
        QString error;
        EXPECT_FALSE(QtUpdateFeed::parse(QByteArray(xml), &error)) << xml;
        // Each refusal needs a message, even for empty input, where there is no text to point at.
        EXPECT_FALSE(error.isEmpty()) << xml;
    }
}

TEST(UpdateFeed, AnEmptyChannelHasNoItems) {
    QString error;
    const auto items = QtUpdateFeed::parse("<rss><channel><title>x</title></channel></rss>", &error);
    ASSERT_TRUE(items);
    EXPECT_TRUE(items->empty());
}

} // namespace
