<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE" sourcelanguage="en_US">
<context>
    <name>service::TForm1</name>
    <message>
        <source>IP-Address</source>
        <translation>IP-Adresse</translation>
    </message>
    <message>
        <source>Scale Num.</source>
        <translation>Waage Nr.</translation>
    </message>
    <message>
        <source>Freq.Channel</source>
        <translation>Freq.Kanal</translation>
    </message>
    <message>
        <source>Pretare</source>
        <translation>Fixtara</translation>
    </message>
    <message>
        <source>Select action</source>
        <translation>Aktion wählen</translation>
    </message>
    <message>
        <source>Execute</source>
        <translation>Ausführen</translation>
    </message>
    <message>
        <source>Response from Velquard</source>
        <translation>Antwort von Velquard</translation>
    </message>
    <message>
        <source>IP &amp;Address</source>
        <translation>IP &amp;Adresse</translation>
    </message>
    <message>
        <source>&amp;INI-File</source>
        <translation>&amp;INI-Datei</translation>
    </message>
    <message>
        <source>&amp;MAC-Address</source>
        <translation>&amp;MAC-Adresse</translation>
    </message>
    <message>
        <source>Set date/time</source>
        <translation>Datum/Uhrzeit setzen</translation>
    </message>
    <message>
        <source>Read version</source>
        <translation>Versionsnr. lesen</translation>
    </message>
    <message>
        <source>Scale test</source>
        <translation>Test der Waage</translation>
    </message>
    <message>
        <source>Set zero</source>
        <translation>Nullstellen</translation>
    </message>
    <message>
        <source>Set/clear tare</source>
        <translation>Tara setzen/löschen</translation>
    </message>
    <message>
        <source>Set pretare</source>
        <translation>Fixtara senden</translation>
    </message>
    <message>
        <source>Read value (norm.)</source>
        <translation>Meßwert lesen</translation>
    </message>
    <message>
        <source>Read value (once)</source>
        <translation>Meßwert (einfach)</translation>
    </message>
    <message>
        <source>Register (Network)</source>
        <translation>Registrierung (Netz)</translation>
    </message>
    <message>
        <source>Register (manual)</source>
        <translation>Registrierung (Hand)</translation>
    </message>
</context>
<context>
    <name>service::TFormIP</name>
    <message>
        <source>change IP-address</source>
        <translation>IP-Adresse in Baugruppe ändern</translation>
    </message>
    <message>
        <source>IP-Address</source>
        <translation>IP-Adresse:</translation>
    </message>
    <message>
        <source>IP-Mask</source>
        <translation>IP-Maske:</translation>
    </message>
    <message>
        <source>Gateway</source>
        <translation>Gateway:</translation>
    </message>
    <message>
        <source>Change</source>
        <translation>Ändern</translation>
    </message>
    <message>
        <source>Quit</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Attention: this function will change</source>
        <translation>Achtung: mit dieser Funktion ändern</translation>
    </message>
    <message>
        <source>the device's IP address constantly.</source>
        <translation>Sie die IP-Adresse in der Baugruppe</translation>
    </message>
    <message>
        <source>To keep the communication to the</source>
        <translation>dauerhaft. Um die Kommunikation</translation>
    </message>
    <message>
        <source>device running you will have to </source>
        <translation>fortzuführen müssen Sie dann auch</translation>
    </message>
    <message>
        <source>change the IP address in the </source>
        <translation>die Zieladresse in der  Justage-</translation>
    </message>
    <message>
        <source>utility too!</source>
        <translation>software ändern!</translation>
    </message>
</context>
<context>
    <name>service::Tfftp</name>
    <message>
        <source>Select Software-Module</source>
        <comment>dialog title</comment>
        <translation>Software-Modul wählen</translation>
    </message>
    <message>
        <source>select Software Module</source>
        <translation>Software Modul wählen</translation>
    </message>
    <message>
        <source>File access</source>
        <translation>Zugangskennung</translation>
    </message>
    <message>
        <source>Username</source>
        <translation>Benutzername</translation>
    </message>
    <message>
        <source>Password</source>
        <translation>Kennwort</translation>
    </message>
    <message>
        <source>Select Software-Module</source>
        <translation>bitte Software-Modul wählen</translation>
    </message>
    <message>
        <source>Quit</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Software-Module (vqd*.exe)|VQD*.EXE</source>
        <translation>Software-Modul (vqd*.exe)|VQD*.EXE</translation>
    </message>
</context>
<context>
    <name>service::TFcmd</name>
    <message>
        <source>Edit INI-File</source>
        <translation>Init-Datei bearbeiten</translation>
    </message>
    <message>
        <source>read from VQD</source>
        <translation>aus VQD lesen</translation>
    </message>
    <message>
        <source>send to VQD</source>
        <translation>an VQD senden</translation>
    </message>
    <message>
        <source>Print</source>
        <translation>Ausdrucken</translation>
    </message>
    <message>
        <source>; no data</source>
        <translation>; keine Daten gefunden</translation>
    </message>
    <message>
        <source>INI-File (*.ini)|*.INI</source>
        <translation>Init-Datei (*.ini)|*.INI</translation>
    </message>
    <message>
        <source>Select INI-File</source>
        <translation>Init-Datei wählen</translation>
    </message>
</context>
<context>
    <name>service::TFormInfo</name>
    <message>
        <source>Service-Tool for Ordavin Velquard device</source>
        <translation>Service-Programm für Ordavin Velquard</translation>
    </message>
    <message>
        <source>Version 1.0.0</source>
        <translation>Version 1.0.0 G.1</translation>
    </message>
    <message>
        <source>12/2026</source>
        <translation>12/2026</translation>
    </message>
</context>
<context>
    <name>service::TFormMAC</name>
    <message>
        <source>The MAC address pool file %1 holds no valid address</source>
        <translation>Die MAC-Adressliste %1 enthält keine gültige Adresse</translation>
    </message>
    <message>
        <source>The MAC address pool %1 is used up</source>
        <translation>Die MAC-Adressliste %1 ist aufgebraucht</translation>
    </message>
    <message>
        <source>The MAC address pool file %1 cannot be read (I/O error %2)</source>
        <translation>Die MAC-Adressliste %1 kann nicht gelesen werden (E/A-Fehler %2)</translation>
    </message>
    <message>
        <source>The MAC address pool file %1 could not be written (I/O error %2): the address %3 just sent is not recorded in it</source>
        <translation>Die MAC-Adressliste %1 konnte nicht geschrieben werden (E/A-Fehler %2): die eben gesendete Adresse %3 ist darin nicht vermerkt</translation>
    </message>
    <message>
        <source>The MAC address pool file %1 has changed since the address was read, so nothing was sent: get the address again</source>
        <translation>Die MAC-Adressliste %1 hat sich geändert, seit die Adresse gelesen wurde; darum wurde nichts gesendet: bitte die Adresse neu holen</translation>
    </message>
</context>
</TS>
