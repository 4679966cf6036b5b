// The JUnit report's text: what an expectation holds goes into XML that every
// reader parses, whatever its bytes.
#include <gtest/gtest.h>

#include "sim/test_runner/junit.h"

namespace {

TEST(JunitText, KeepsWellFormedUtf8AndReplacesEveryByteXmlCannotHold) {
  const struct {
    const char* text;
    const char* xml;
  } cases[] = {
      {"K\xc3\xa4se <1> & \"2\"", "K\xc3\xa4se &lt;1&gt; &amp; &quot;2&quot;"},
      {"\xe2\x82\xac and \xf0\x9f\x93\xa6", "\xe2\x82\xac and \xf0\x9f\x93\xa6"},
      {"a\x01" "b\tc", "a?b\tc"},
      {"\xed\xa0\x80", "???"},          // a surrogate
      {"\xf4\x90\x80\x80", "????"},     // above U+10FFFF
      {"\xc0\xaf", "??"},               // an overlong form
      {"\xe2\x82", "??"},               // cut short
  };
  for (const auto& c : cases) EXPECT_EQ(xml_text(c.text), c.xml) << c.text;
}

}  // namespace
