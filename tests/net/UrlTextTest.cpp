/*
 * Checks by exact comparison how secrets are masked in URLs, form bodies and free text, and how
 * URLVariables encodes and decodes form fields. The redaction tests pair an input with its whole
 * expected output, so they fail both when a secret gets through and when harmless text is altered.
 * The URLVariables tests check field order as well as content, and feed an encoded string back
 * through the parser.
 */
#include <gtest/gtest.h>

#include "platform/net/Redact.hpp"
#include "platform/net/URLVariables.hpp"

using namespace platform::net;

// Names are matched whole, whatever their case and with %5B and %5D read as brackets: tokens and
// passage stay although they contain token and pass. An empty value gets no mask.
TEST(RedactTest, SecretValuesAreMaskedAndTheRestKept) {
  const std::pair<std::string, std::string> cases[] = {
      {"http://h/game/fetch/12?auth_token=abc123", "http://h/game/fetch/12?auth_token=***"},
      {"https://h/level/update/7?level[name]=Cave%20Two&auth_token=t0k",
       "https://h/level/update/7?level[name]=Cave%20Two&auth_token=***"},
      {"http://h/p?token=x&keep=1&PASS=y&Password=z", "http://h/p?token=***&keep=1&PASS=***&Password=***"},
      {"http://h/p?user%5Bpassword%5D=pw&user[password_confirmation]=pw&user[email]=a%40b",
       "http://h/p?user%5Bpassword%5D=***&user[password_confirmation]=***&user[email]=a%40b"},
      {"http://h/p?auth_token=&x", "http://h/p?auth_token=&x"},
      {"http://me:secret@h:80/p", "http://me:***@h:80/p"},
      {"http://h/p#access_token=frag", "http://h/p#access_token=***"},
      {"http://h/behavior_library/delete/55", "http://h/behavior_library/delete/55"},
      {"http://h/p?tokens=1&passage=2", "http://h/p?tokens=1&passage=2"},
  };
  for (const auto& [url, expected] : cases) EXPECT_EQ(redactUrl(url), expected) << url;
  EXPECT_EQ(redactForm("user%5Bemail%5D=a&user%5Bpassword%5D=hunter2"), "user%5Bemail%5D=a&user%5Bpassword%5D=***");
}

// An escaped quote must not end a string value early, or et would be left showing after the mask.
// A bare number becomes a bare ***, while null stays.
TEST(RedactTest, FreeTextMasksSecretJsonMembersAndPairs) {
  const std::pair<std::string, std::string> cases[] = {
      {R"({"user":{"id":5,"authentication_token":"s3cr\"et","name":"x"}})",
       R"({"user":{"id":5,"authentication_token":"***","name":"x"}})"},
      {R"({"auth_token" : 12345, "password": null, "pass":{"a":1}})",
       R"({"auth_token" : ***, "password": null, "pass":{"a":1}})"},
      {R"({"next":"http://h/p?x=1&auth_token=abc","note":"token count"})",
       R"({"next":"http://h/p?x=1&auth_token=***","note":"token count"})"},
      {"user%5Bpassword%5D=pw&authToken=t&tokens=1", "user%5Bpassword%5D=***&authToken=***&tokens=1"},
      {R"({"password":"cut off)", R"({"password":"***")"},  // broken JSON loses the rest
      {"plain text = fine", "plain text = fine"},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(redactText(text), expected) << text;
  EXPECT_TRUE(isSecretParameter("refresh_token"));
  // Having _token somewhere in the name is not enough; in refresh_token it is the ending.
  EXPECT_FALSE(isSecretParameter("_token_count"));
}

TEST(URLVariablesTest, EncodesInInsertionOrder) {
  URLVariables v;
  v.set("b", "x y");
  v.set("a", "1");
  v.set("sym", "&=+/?#%~*'()!");
  v.set("utf", "\xC3\xA9");
  v.set("b", "replaced");  // keeps its place
  EXPECT_EQ(v.toString(), "b=replaced&a=1&sym=%26%3D%2B%2F%3F%23%25~*'()!&utf=%C3%A9");
  EXPECT_TRUE(v.remove("a"));
  EXPECT_FALSE(v.remove("a"));
  EXPECT_EQ(v.toString(), "b=replaced&sym=%26%3D%2B%2F%3F%23%25~*'()!&utf=%C3%A9");
}

TEST(URLVariablesTest, DecodesLeniently) {
  // A repeated name overwrites the value in its first place, the empty piece between && is
  // dropped, malformed escapes stay literal, and only the first = splits, so d holds 1=2.
  const URLVariables v("a=1&b=x+y%21&&flag&c=%zz%4&d=1=2&a=again");
  EXPECT_EQ(v.fields(), (std::vector<URLVariables::Field>{
                            {"a", "again"}, {"b", "x y!"}, {"flag", ""}, {"c", "%zz%4"}, {"d", "1=2"}}));
  // The literal percent signs in c survive because encoding turns each into %25.
  EXPECT_EQ(URLVariables(v.toString()), v);
  EXPECT_TRUE(URLVariables("").empty());
}
