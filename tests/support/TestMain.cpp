#include <QApplication>
#include <QLocale>

#include <gtest/gtest.h>

// Every test program runs with a QApplication on the offscreen platform (set by
// ctest's environment; forced here too so a test started by hand stays headless).
int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
