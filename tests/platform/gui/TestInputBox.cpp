/*
 * Checks the input dialog and InputBox. Confirming whitespace-only text keeps result 0 and records
 * one prompt with the caption and message shown. Other text is accepted exactly as typed, spaces
 * included. InputBox returns the default when the scripted input is cancelled, and the typed text
 * otherwise.
 */
#include "platform/gui/InputBoxFrm.h"
#include "support/ScriptedPrompt.h"

#include <QLineEdit>

#include <gtest/gtest.h>

TEST(InputBox, BlankTextIsRefusedAndTextIsReturnedAsTyped)
{
    TScriptedPrompt prompt;
    TInputBoxForm form;
    form.setup(QStringLiteral(u"项目类型"), QStringLiteral(u"请输入名称"), QStringLiteral("x"));
    EXPECT_EQ(form.windowTitle(), QStringLiteral(u"项目类型"));

    form.edit()->setText(QStringLiteral("   "));
    form.confirm();
    EXPECT_EQ(form.result(), 0);
    ASSERT_EQ(prompt.shown().size(), 1);
    EXPECT_EQ(prompt.shown()[0].caption, QStringLiteral(u"提示"));
    EXPECT_EQ(prompt.shown()[0].text, QStringLiteral(u"输入值不能为空，请重新输入"));

    form.edit()->setText(QStringLiteral(" a "));
    form.confirm();
    EXPECT_EQ(form.result(), int(QDialog::Accepted));
    EXPECT_EQ(form.text(), QStringLiteral(" a "));
}

TEST(InputBox, CancelGivesTheDefault)
{
    TScriptedPrompt prompt;
    // std::nullopt scripts a cancelled input, so the third argument comes back.
    prompt.nextInput(std::nullopt);
    EXPECT_EQ(InputBox(QStringLiteral("c"), QStringLiteral("p"), QStringLiteral("dflt")), QStringLiteral("dflt"));
    prompt.nextInput(QStringLiteral(" b "));
    EXPECT_EQ(InputBox(QStringLiteral("c"), QStringLiteral("p"), QStringLiteral("dflt")), QStringLiteral(" b "));
}
