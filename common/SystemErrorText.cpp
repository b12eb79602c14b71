#include "common/SystemErrorText.h"

#include <cerrno>
#include <cstring>

namespace varnel {

std::string systemErrorText(int errorNumber)
{
    switch (errorNumber) {
    case ENOENT: return "Datei oder Verzeichnis nicht gefunden";
    case EACCES: return "Keine Berechtigung";
    case EPERM: return "Vorgang nicht zulässig";
    case EEXIST: return "Die Datei existiert bereits";
    case ENOTDIR: return "Ein Teil des Pfades ist kein Verzeichnis";
    case EISDIR: return "Ist ein Verzeichnis";
    case ENOSPC: return "Kein Platz mehr auf dem Gerät";
    case EDQUOT: return "Der Speicherplatz des Benutzers ist erschöpft";
    case EROFS: return "Das Dateisystem ist nur lesbar";
    case ENAMETOOLONG: return "Der Dateiname ist zu lang";
    case ELOOP: return "Zu viele symbolische Verknüpfungen";
    case EMFILE:
    case ENFILE: return "Zu viele offene Dateien";
    case ENOMEM: return "Nicht genügend Hauptspeicher";
    case EIO: return "Ein-/Ausgabefehler";
    case EBUSY: return "Gerät oder Ressource belegt";
    case EINVAL: return "Ungültiges Argument";
    case EADDRINUSE: return "Die Adresse wird bereits verwendet";
    case EADDRNOTAVAIL: return "Die Adresse ist auf diesem Rechner nicht verfügbar";
    case ECONNREFUSED: return "Verbindung abgelehnt";
    case ECONNRESET: return "Die Verbindung wurde von der Gegenseite zurückgesetzt";
    case ETIMEDOUT: return "Zeitüberschreitung der Verbindung";
    case EHOSTUNREACH: return "Keine Route zum Rechner";
    case ENETUNREACH: return "Das Netzwerk ist nicht erreichbar";
    case EPIPE: return "Die Verbindung ist unterbrochen";
    case ENOEXEC: return "Das Programm hat kein ausführbares Format";
    case ETXTBSY: return "Die Programmdatei ist in Benutzung";
    default: return "Systemfehler " + std::to_string(errorNumber) + " (" + std::strerror(errorNumber) + ")";
    }
}

} // namespace varnel
