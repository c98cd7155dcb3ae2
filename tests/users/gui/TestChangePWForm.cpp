/*
 * Tests the password change dialog on its own, built with the user's current password. Each OK
 * click checks the old password first and then the repetition. A refusal shows a message on the
 * information line, clears the field that failed and focuses it, while the dialog stays open.
 * Blanks at both ends are ignored in every field, case is not.
 */
#include "GuiHelpers.h"

#include "users/gui/ChangePWFrm.h"

#include <QPushButton>
#include <QTest>

namespace {

// One OK click with the three fields' texts and the expected outcome.
struct Attempt
{
    const char *name;
    QString oldPw, newPw, repeat;
    QString information;     // empty: accepted
    // Null for an accepted attempt, where no field is cleared.
    const char *clearedField; // the field cleared and focused on refusal
};

} // namespace

TEST(ChangePWForm, ChecksTheOldPasswordThenTheRepetition)
{
    // The first two rows have a matching repetition, so they show that the old password is checked
    // before it.
    const Attempt attempts[] = {
        {"wrong old", QStringLiteral("secrex"), QStringLiteral("n1"), QStringLiteral("n1"),
         QStringLiteral(u"旧密码不对，请重新输入旧密码。"), "edtOld"},
        {"old in other case", QStringLiteral("SECRET"), QStringLiteral("n1"), QStringLiteral("n1"),
         QStringLiteral(u"旧密码不对，请重新输入旧密码。"), "edtOld"},
        {"repeat differs", QStringLiteral("secret"), QStringLiteral("n1"), QStringLiteral("n2"),
         QStringLiteral(u"两次输入密码不对，请确认没有输入错误。"), "edtRepeat"},
        {"repeat empty", QStringLiteral("secret"), QStringLiteral("n1"), QString(),
         QStringLiteral(u"两次输入密码不对，请确认没有输入错误。"), "edtRepeat"},
        {"old with blanks, new with blanks", QStringLiteral(" secret "), QStringLiteral(" n1"),
         QStringLiteral("n1  "), QString(), nullptr},
    };
    for (const Attempt &a : attempts) {
        // A fresh form for each attempt, so no field or message carries over from the one before.
        TChangePWForm form(QStringLiteral("secret"));
        form.show();
        Type(&form, "edtOld", a.oldPw);
        Type(&form, "edtNew", a.newPw);
        Type(&form, "edtRepeat", a.repeat);
        Click(&form, "btnOK");
        if (a.information.isEmpty()) {
            EXPECT_EQ(form.result(), QDialog::Accepted) << a.name;
            EXPECT_EQ(Information(&form), QString()) << a.name;
            EXPECT_EQ(form.NewPassword(), QStringLiteral("n1")) << a.name;
            continue;
        }
        EXPECT_NE(form.result(), QDialog::Accepted) << a.name;
        EXPECT_TRUE(form.isVisible()) << a.name;
        EXPECT_EQ(Information(&form), a.information) << a.name;
        auto *cleared = Control<QLineEdit>(&form, a.clearedField);
        EXPECT_TRUE(cleared->text().isEmpty()) << a.name;
        EXPECT_EQ(form.focusWidget(), cleared) << a.name;
    }
}

TEST(ChangePWForm, RefusalThenSuccessHidesTheInformationLine)
{
    // With no current password, leaving the old-password field empty passes that check.
    TChangePWForm form{QString()}; // a user without password
    form.show();
    EXPECT_EQ(form.windowTitle(), QStringLiteral(u"修改密码"));
    Type(&form, "edtNew", QStringLiteral("abc"));
    Type(&form, "edtRepeat", QStringLiteral("abd"));
    Click(&form, "btnOK");
    EXPECT_EQ(Information(&form), QStringLiteral(u"两次输入密码不对，请确认没有输入错误。"));
    // A refused repetition clears only the repetition field; the new password is kept.
    EXPECT_EQ(Control<QLineEdit>(&form, "edtNew")->text(), QStringLiteral("abc"));
    Type(&form, "edtRepeat", QStringLiteral("abc"));
    Click(&form, "btnOK");
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_EQ(Information(&form), QString());
}

// All three fields mask their input and take at most 10 characters.
TEST(ChangePWForm, FieldsAreMaskedAndHoldTenCharacters)
{
    TChangePWForm form{QString()};
    const struct
    {
        const char *edit;
        const char *label;
        const char16_t *text;
    } fields[] = {{"edtOld", "lblOld", u"旧密码："},
                  {"edtNew", "lblNew", u"新密码："},
                  {"edtRepeat", "lblRepeat", u"重复新密码："}};
    for (const auto &f : fields) {
        auto *edit = Control<QLineEdit>(&form, f.edit);
        EXPECT_EQ(edit->echoMode(), QLineEdit::Password) << f.edit;
        // Twelve keys are typed as real key events and only the first ten are kept.
        QTest::keyClicks(edit, QStringLiteral("abcdefghijkl"));
        EXPECT_EQ(edit->text(), QStringLiteral("abcdefghij")) << f.edit;
        EXPECT_EQ(Control<QLabel>(&form, f.label)->text(), QString::fromUtf16(f.text));
    }
    EXPECT_TRUE(Control<QPushButton>(&form, "btnOK")->isDefault());
    Click(&form, "btnCancel");
    EXPECT_EQ(form.result(), QDialog::Rejected);
}
