#pragma once
// "VarnelVNC.INI": the VNC viewer's settings in section SETTINGS of the master's program folder.
// One reader and one writer for the VNC window (on every activation) and the settings dialog.
// The password is written obfuscated behind a marker prefix, in a file that only its owner may
// read; a password in clear text (a file edited by hand) is still accepted. The obfuscation only
// keeps the password from being read at a glance: the file's mode is what protects it.
#include <QString>

#include <optional>

namespace varnel::master {

struct VncViewerSettings {
    static inline const QString FileName = QStringLiteral("VarnelVNC.INI");
    static constexpr const char* Section = "SETTINGS";
    // The prefix of a protected `PASSWORD`; a value without it is the password in clear text.
    static constexpr const char* ProtectedMarker = "VNCOBF1:";

    // `coedc`: the position in the settings dialog's codec list ("Hextile", "CoRRE", "RRE", "RAW",
    // "CopyRect"); empty when the key is missing or no number. The window then keeps the viewer's
    // own codec, the dialog shows "RAW".
    std::optional<int> coedc;
    int colordepth = 2;      // position in "8 bit", "16 bit", "32 bit"
    bool Shared = false;
    bool Compession = false; // stored only
    bool Keys = true;        // relay the teacher's keys
    bool Mouse = true;       // relay the teacher's mouse
    bool Local = false;      // relay the teacher's clipboard to the pupil PC
    bool Server = false;     // relay the pupil PC's clipboard to the teacher
    bool Bell = true;
    bool Drawing = false;    // progressive drawing: show each rectangle as it arrives
    bool Frames = true;      // keep asking for new pictures
    int ScrollDelay = 1000;  // ms
    int FramesDelay = 0;     // ms between a picture and the request for the next
    int Port = 5900;
    QString PASSWORD;
    // Set by `read` when a protected password could not be restored (it is then empty).
    bool passwordDamaged = false;

    // The file's values, each missing, malformed or out-of-range key with its default (out of
    // range: outside what the settings dialog offers, a port outside 1..65535); a missing file
    // gives all defaults. Overlong lines are skipped, never read whole.
    static VncViewerSettings read(const QString& path);
    // Writes every key (the password protected; `coedc` only when set) and keeps other keys of
    // the file; mode 0600 (0660 in a store shared by the teachers' group).
    // Throws std::runtime_error when the file cannot be written.
    void write(const QString& path) const;

    // The RFB encoding number the codec position stands for (Hextile 5, CoRRE 4, RRE 2, Raw 0,
    // CopyRect 1); empty for any other position, which leaves the viewer's own choice.
    std::optional<int> primaryEncoding() const;
    // Bits per pixel of the colour depth position: 8, 16 or 32 (any other position: 32).
    int bitsPerPixel() const;

    static QString protectPassword(const QString& password);
    // The password of a stored value: clear text as it stands, a protected one restored; empty
    // (and `damaged` set) when a protected value cannot be restored.
    static QString revealPassword(const QString& stored, bool* damaged = nullptr);
};

} // namespace varnel::master
