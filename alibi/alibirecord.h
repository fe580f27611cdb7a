#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QtGlobal>

// The alibi record line: fixed columns counted from 1 (number 1-6, date 7-14,
// time 15-20, weight 21-27, unit 28-29, tare 30-36, tare marker 37-38, optional
// text 39-53), ended by five characters holding the decimal checksum of
// everything before them. The scale writes the checksum; we only verify it.

// Register start value shared with the scale's firmware.
constexpr quint16 kChecksumStart = 0x0000;

// Shown in place of a record whose checksum does not match.
extern const char kChecksumErrorLine[];

// The scale's record checksum: one CRC-16 shift per character, the character
// mixed in after the shift, the previous character into the high byte. The
// scale counts characters in 8 bits, so only length mod 256 of them count.
quint16 Crc_Line(QByteArrayView text);

// The checksum field read like Pascal's Val without its error check: blanks,
// sign, decimal or "$"/"x"/"0x" hexadecimal digits. A clean field gives the
// signed number; otherwise the digits before the first other character,
// unsigned, or 0. Beyond 64 bits the value wraps.
qint64 checksumFieldValue(QByteArrayView field);

// Appends the display line of one record line to out: the record's pieces,
// or kChecksumErrorLine.
void appendDisplayLine(QByteArrayView record, QByteArray &out);

// One line of the record display for one record line, or kChecksumErrorLine.
// Lines too short for the record format are shown as far as they reach;
// a line of no more than the five checksum characters counts as an error.
QByteArray recordDisplayLine(const QByteArray &record);

// "T47_" + month + two-digit year + ".MEM" for a record as received: month
// from columns 9-10, year from columns 13-14, as far as the record reaches.
// Characters that would leave the working folder or are not allowed in a
// file name become '_'.
QByteArray monthlyFileName(const QByteArray &record);

// The same name for a month (1-12) and a year chosen in the window.
QByteArray monthlyFileName(int month, int year);

// Stores a record as received at the end of its file, which the first record
// creates, as one CR LF line. A failure raises InOutError.
void storeRecord(const QString &fileName, const QByteArray &record);

// A display line as the record display shows it: code page 1252, and a control
// character, which would break the line or show as nothing, as U+FFFD.
QString displayText(const QByteArray &line);

// Reads a record file line by line into the display's text: one display line
// per line of the file, joined by line feeds, ready to be shown in one go.
// Returns the number of lines. A failure to open or read raises InOutError;
// *text then holds the lines read before it.
int readRecordFile(const QString &fileName, QString *text);
