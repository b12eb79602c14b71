#pragma once
// The browser-options dialog `TInternetPropsDlg` without its widgets: the history of start
// addresses "URLS.txt" in the master's home (one address a line, CR LF, sorted without regard to
// case, written whole), and what its "Aktivieren" hands the console: the kiosk browser's
// `BrowserFlags`, its start address and whether only the marked clients get it.
#include <QString>
#include <QStringList>

#include <array>

namespace varnel::master {

class TMainObject;

class TInternetPropsLogic {
public:
    static inline const QString FileName = QStringLiteral("URLS.txt");
    static inline const QString ClearListQuestion =
        QStringLiteral("Sind Sie sicher, dass Sie alle Adressen löschen wollen?");
    // The check boxes of the `BrowserFlags` positions 1 to 8, in position order.
    static constexpr int OptionCount = 8;
    using Options = std::array<bool, OptionCount>;

    explicit TInternetPropsLogic(TMainObject& main);

    const QStringList& addresses() const { return list; }
    QString path() const;

    // On every activation: the file's addresses; a missing or unreadable file leaves the list.
    void LoadAddresses();
    // "Aktivieren": `BrowserFlags` "1" followed by the eight options, the start address (added to
    // the list unless it is there in another letter case), the list written to the file, and
    // `BrowserForMarkedOnly`. False when the file cannot be written: the teacher has been told,
    // the console's browser values are unchanged.
    bool Activate(const QString& address, const Options& options, bool markedOnly);
    // "Liste löschen": after the teacher confirms, the list is emptied and written. False when
    // the teacher cancelled or the file could not be written.
    bool ClearAddresses();
    // "Eintrag löschen": removes the address when it is listed (the file is not written) and
    // gives the address the box shows next: the first listed one, or empty. An address that is
    // empty or not listed changes nothing and is given back.
    QString DeleteAddress(const QString& address);

    static QString flagsOf(const Options& options);

private:
    bool writeAddresses();
    void insertSorted(const QString& address);

    TMainObject& main;
    QStringList list;
};

} // namespace varnel::master
