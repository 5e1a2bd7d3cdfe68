// What the OFX log keeps of a request or reply: nothing that names the
// user's sign-on or stands for it, account numbers to their last four
// characters, everything else as it came.
#include <gtest/gtest.h>

#include <string>

#include "import/sync/OfxSyncRequest.h"

namespace {

TEST(OfxLogMask, SignOnValuesAreMaskedInSgmlAndXmlAndTheRestIsKept) {
  const struct {
    const char* text;
    const char* logged;
  } cases[] = {
      // A reply to a password change echoes the user id (SGML leaves end at
      // the line end).
      {"<PINCHRS>\r\n<USERID>trader\r\n</PINCHRS>", "<PINCHRS>\r\n<USERID>*******\r\n</PINCHRS>"},
      // XML, and a value with blanks around it.
      {"<PINCHRS><USERID> trader 7 </USERID></PINCHRS>", "<PINCHRS><USERID> ******* </USERID></PINCHRS>"},
      // Any letter case of the element name.
      {"<userid>trader</userid><UserId>trader", "<userid>*******</userid><UserId>*******"},
      // The session cookie and the access token stand for the sign-on; the
      // secrets are masked here too.
      {"<SONRS><SESSCOOKIE>c00kie\n<ACCESSTOKEN>t0ken\n<USERKEY>k3y\n</SONRS>",
       "<SONRS><SESSCOOKIE>*******\n<ACCESSTOKEN>*******\n<USERKEY>*******\n</SONRS>"},
      {"<SONRQ><USERID>trader<USERPASS>pw&amp;1<NEWUSERPASS>n3w</SONRQ>",
       "<SONRQ><USERID>*******<USERPASS>*******<NEWUSERPASS>*******</SONRQ>"},
      // An account number keeps its last four characters, a short one all.
      {"<ACCTID>LOG-123456\n<ACCTID>1234</ACCTID>", "<ACCTID>******3456\n<ACCTID>1234</ACCTID>"},
      // An empty value, another element that starts alike, an end tag and
      // text outside elements stay as they are.
      {"<USERID></USERID><USERIDX>keep\n</USERID>USERID trader", "<USERID></USERID><USERIDX>keep\n</USERID>USERID trader"},
      // A value at the very end of the text.
      {"<USERID>trader", "<USERID>*******"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(MaskOfxLogText(c.text), c.logged) << c.text;
}

}  // namespace
