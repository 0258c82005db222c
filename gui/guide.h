#pragma once

#include <QString>

class QWidget;

namespace gui {

// The program's guide in Italian, shipped inside the program: a window that shows it at one
// section, read with the keyboard (Tab moves between links, Enter follows one, Esc closes) and
// by a screen reader. One guide window at a time; asking again moves it to the new section.
// parent: the window the user was in (a modal window keeps its guide usable).
void showGuide(QWidget *parent, const QString &section);

// The guide's sections, by the window or page they explain.
namespace guide {
inline constexpr auto kStart = "avvio";
inline constexpr auto kBaseSettings = "impostazioni";
inline constexpr auto kLists = "distinte";
inline constexpr auto kOrders = "mandati";
inline constexpr auto kExclusion = "esclusione";
inline constexpr auto kCumulation = "cumulo";
inline constexpr auto kGeneric = "generici";
inline constexpr auto kPupils = "alunni";
inline constexpr auto kServices = "servizi";
inline constexpr auto kPrintSettings = "stampa";
} // namespace guide

} // namespace gui
