/*
 * Runs xml_allowed_text over a table of inputs and compares each whole result, so text that should
 * stay is checked along with what is replaced.
 */
#include "core/xml_text.h"

#include <gtest/gtest.h>

#include <string>

namespace tesmera {
namespace {

TEST(XmlText, CharactersXmlDoesNotAllowBecomeTheReplacementCharacter) {
  // U+FFFD as its three UTF-8 bytes.
  const std::string r = "\xEF\xBF\xBD";
  struct Case {
    std::string in;
    std::string out;
  };
  // The NUL case gives its length, 9, because a bare literal would end at the NUL. A disallowed
  // reference becomes another reference, not the raw character: &#65535; is U+FFFF, so &#xFFFD; is
  // expected.
  const Case cases[] = {
      {"<text>a\x1b]0;title\x07</text>", "<text>a" + r + "]0;title" + r + "</text>"},
      {std::string("<t>\0x</t>", 9), "<t>" + r + "x</t>"},
      {"<t>\x01\x08\x0b\x0c\x0e\x1f</t>", "<t>" + r + r + r + r + r + r + "</t>"},
      {"<t>&#27;&#x1B;&#X1b;&#0;&#xFFFE;&#65535;</t>",
       "<t>&#xFFFD;&#xFFFD;&#xFFFD;&#xFFFD;&#xFFFD;&#xFFFD;</t>"},
      {"<t>\xEF\xBF\xBE\xEF\xBF\xBF</t>", "<t>" + r + r + "</t>"},
      // What XML allows stays: tab, line ends, other references, text beyond the controls.
      {"<t a=\"1\">\t\r\n&#9;&#x41;&amp;&lt;佐藤\xEF\xBF\xBD</t>",
       "<t a=\"1\">\t\r\n&#9;&#x41;&amp;&lt;佐藤\xEF\xBF\xBD</t>"},
      {"&#", "&#"},
      {"&#x;", "&#x;"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(xml_allowed_text(c.in), c.out);
  }
}

}  // namespace
}  // namespace tesmera
