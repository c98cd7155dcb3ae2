#pragma once

#include <QApplication>

// The application object: an error that no command handled reaches the event
// loop here and is shown in an error box titled with the application's title;
// the program goes on.
class TBidApplication : public QApplication
{
    Q_OBJECT
public:
    TBidApplication(int &argc, char **argv);

    bool notify(QObject *receiver, QEvent *event) override;

    // The error's message with a full stop appended when its last character
    // sorts after ".".
    static QString ErrorText(const QString &message);
    static void ShowError(const QString &message);
    // Where the shipped defaults are: $TENDRIX_SHARE, or share/tendrix beside
    // the program's folder.
    static QString ShareDir();
};

// Registers the program's pictures (icons, start picture); safe to call often.
void InitAppResources();
