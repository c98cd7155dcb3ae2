/*
 * Checks TextCodec's GB18030 conversion: GBK characters map to their GBK bytes in both directions,
 * and mixed text including characters beyond the Basic Multilingual Plane survives encoding and
 * decoding unchanged.
 */
#include "platform/core/TextCodec.h"

#include <gtest/gtest.h>

TEST(TextCodec, GbkCharactersKeepTheirGbkBytes)
{
    // 标书 in GBK is B1 EA CA E9.
    EXPECT_EQ(TextCodec::toGb18030(QStringLiteral(u"标书")), QByteArray("\xB1\xEA\xCA\xE9"));
    EXPECT_EQ(TextCodec::fromGb18030(QByteArray("\xB1\xEA\xCA\xE9")), QStringLiteral(u"标书"));
}

TEST(TextCodec, CharactersOutsideGbkSurviveARoundTrip)
{
    const QString text = QStringLiteral(u"€𠀀😀 a");
    EXPECT_EQ(TextCodec::fromGb18030(TextCodec::toGb18030(text)), text);
}
