#pragma once
// Where a grid's layout is kept: the four layout files below the data folder that follow from the
// teacher's login name, the module word and the grid's ident, and the choice of the file a grid
// reads (its own, else a copy of the default, else a copy of the shipped one). A login name
// never leaves "UserData"; without a data folder no layout file is used at all.
#include <QString>

namespace varnel::master::admin {

class OptionsDataEx {
public:
    static inline const QString UserDataFolder = QStringLiteral("UserData");
    static inline const QString DefaultFolder = QStringLiteral("Default");
    static inline const QString DefaultUser = QStringLiteral("Default");

    QString IdentName; // prefix of this grid's sections, for example "PrgUsers"
    QString ModulName; // first part of the layout file names, for example "MAIN"

    const QString& Username() const { return username; }
    const QString& DataPath() const { return dataPath; }
    // Both make the folders they name (with their parents) when not empty.
    void setUsername(const QString& name);
    void setDataPath(const QString& path);
    // The name the user layout file is named after, without changing the folders: "Default"
    // while the personal default layout is read or edited.
    void setStoredUserName(const QString& name) { storedName = name; }
    const QString& storedUserName() const { return storedName; }

    // DataPath/UserData/<login name> and DataPath/Default; empty without a data folder.
    QString UserPath() const;
    QString DefaultPath() const;

    // The four files; empty without a data folder.
    QString userLayoutFile() const;     // UserPath/<module><stored user name>.dat
    QString defaultLayoutFile() const;  // DefaultPath/<module>Default.dat
    QString shippedLayoutFile() const;  // DataPath/<module>Default.dat
    QString personalDefaultFile() const; // UserPath/<module>Default.dat

    // Steps 1 to 3 of loading a layout: true when the user layout file exists, after copying the
    // default layout file, or else the shipped one (to both), into place when it was missing.
    bool prepareUserLayoutFile() const;

    // A login name as one folder or file name part: separators become "_", and a name of dots
    // only gets a leading "_", so it never names a parent folder.
    static QString safeName(const QString& name);

private:
    void makeFolders() const;

    QString username;
    QString storedName;
    QString dataPath;
};

} // namespace varnel::master::admin
