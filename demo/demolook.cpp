/*
 * Draws the images of a touch panel's user interface in code, choosing the picture from a file
 * name such as "private_summer_focus.png". demoLookImage strips prefix and extension, splits off
 * the ending that selects a button variant, then walks one long if chain in which the first match
 * paints. The helpers paint buttons, icons, panels, a dial and text onto the QPainter they are
 * given, and lookup tables turn names into captions and icons. Helpers leave pen, brush and font
 * changed on that shared painter, so a caller has to set the pen again before it draws text.
 */
#include "demolook.h"

#include <QFont>
#include <QFontMetrics>
#include <QHash>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>

#include <cmath>

namespace {

// Turns the dial's counts into radians: a full circle is 2 * kPi, so one minute is kPi / 30 and
// one hour kPi / 6.
const qreal kPi = 3.14159265358979323846;

// The demo's palette: dark panels, one accent for what is pressed or on.
const QColor kScreen(0x10, 0x16, 0x1C);
// The page background runs from this colour at its top edge down to kScreen.
const QColor kScreenTop(0x1B, 0x24, 0x2D);
const QColor kPanel(0x2A, 0x30, 0x38);
const QColor kPanelEdge(0x45, 0x4F, 0x5A);
// Fills the sunken areas: input field, keyboard background, dial and unticked box.
const QColor kField(0x16, 0x1C, 0x22);
const QColor kLine(0x3A, 0x44, 0x4E);
const QColor kText(0xFF, 0xFF, 0xFF);
const QColor kSubtleText(0xA0, 0xAA, 0xB4);
// demoLookImage repeats these three channel values with an alpha for "the_same_day", so a new
// accent has to be entered there too.
const QColor kAccent(0x33, 0xFF, 0xCC);
// Ink for text and ticks lying on kAccent, a bright colour on which the white kText would hardly
// show.
const QColor kOnAccent(0x10, 0x16, 0x1C);
const QColor kDisabled(0x23, 0x28, 0x2E);
const QColor kDisabledText(0x5A, 0x62, 0x6B);

// Every value is handled in drawIcon's switch, which has no default. A new icon needs a case
// there, otherwise an empty path is drawn and nothing appears.
enum class Icon {
    None,
    Back,
    Forward,
    Check,
    Plus,
    Minus,
    Up,
    Down,
    Refresh,
    Close,
    Lock,
    Person,
    Clock,
    Subject,
    Backspace,
    Shift,
};

// What a button or a mark says: a text, an icon, or both.
struct Face
{
    // An empty text together with an icon makes drawButton centre the icon alone, at a larger size
    // than beside a caption.
    QString text;
    // With this default value Face is an aggregate only from C++14 on, and the braced tables and
    // calls below rely on that.
    Icon icon = Icon::None;
};

// Set keeps the colours of Normal and adds a lit dot at the right end; Pressed and Disabled
// replace fill, edge and ink together.
enum class Variant { Normal, Pressed, Disabled, Set };

// Pixel sizes keep the text in proportion to the image whatever the screen's DPI. Sizes below 6
// are raised to 6, so a size computed from a tiny area can't reach setPixelSize as zero, which Qt
// rejects.
QFont fontOfSize(int pixels, bool bold)
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(qMax(pixels, 6));
    font.setBold(bold);
    return font;
}

// Draws the text as large as fits the box (up to maxPixels), centred.
void drawFitted(QPainter &p, const QRectF &box, const QString &text, int maxPixels, bool bold,
                Qt::Alignment align = Qt::AlignCenter)
{
    // Matters only for the last resort after the loop: text without a line break is forced onto
    // one line there, text with breaks keeps them.
    const bool multiLine = text.contains(QLatin1Char('\n'));
    // Tries whole pixel sizes from the largest down and stops at the first that fits. With
    // maxPixels 32 and a label that first fits at 21, twelve sizes are measured. A maxPixels below
    // 6 skips the loop and goes straight to the text at size 6.
    for (int size = maxPixels; size >= 6; --size) {
        const QFont font = fontOfSize(size, bold);
        const QFontMetricsF metrics(font);
        // Measures with the same box and flags that drawText gets, so both agree on alignment and
        // line breaks. Word wrap isn't asked for, so a long text comes out wider than the box and
        // the loop goes on to a smaller size.
        const QRectF need = metrics.boundingRect(box, int(align), text);
        if (need.width() <= box.width() && need.height() <= box.height()) {
            // Only the font is set here. The colour is the painter's current pen, which the caller
            // must have set.
            p.setFont(font);
            p.drawText(box, int(align), text);
            return;
        }
    }
    // Nothing fitted, so the text is drawn at the smallest size although it is too large for its
    // box.
    p.setFont(fontOfSize(6, bold));
    p.drawText(box, int(align) | (multiLine ? 0 : Qt::TextSingleLine), text);
}

// A simple line drawing of the icon inside the box, in the pen's colour.
void drawIcon(QPainter &p, const QRectF &box, Icon icon, const QColor &colour)
{
    // Shapes are laid out around the centre c in units of h, half the shorter side, so an icon
    // keeps its proportions in a box that isn't square. In a 60 by 40 box h is 20, and the Back
    // arrow is 12 wide and 24 high.
    const qreal s = qMin(box.width(), box.height());
    const QPointF c = box.center();
    // The stroke grows with the icon, 10 pixels at s = 100, but stays at 2 or more so that small
    // icons remain visible.
    QPen pen(colour, qMax(2.0, s / 10), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    const qreal h = s / 2;
    QPainterPath path;
    switch (icon) {
    case Icon::None:
        return;
    case Icon::Back:
        path.moveTo(c.x() + h * 0.3, c.y() - h * 0.6);
        path.lineTo(c.x() - h * 0.3, c.y());
        path.lineTo(c.x() + h * 0.3, c.y() + h * 0.6);
        break;
    case Icon::Forward:
        path.moveTo(c.x() - h * 0.3, c.y() - h * 0.6);
        path.lineTo(c.x() + h * 0.3, c.y());
        path.lineTo(c.x() - h * 0.3, c.y() + h * 0.6);
        break;
    case Icon::Check:
        path.moveTo(c.x() - h * 0.6, c.y());
        path.lineTo(c.x() - h * 0.15, c.y() + h * 0.45);
        path.lineTo(c.x() + h * 0.6, c.y() - h * 0.45);
        break;
    case Icon::Plus:
        path.moveTo(c.x() - h * 0.6, c.y());
        path.lineTo(c.x() + h * 0.6, c.y());
        // A new moveTo starts the second stroke without a line joining it to the first.
        path.moveTo(c.x(), c.y() - h * 0.6);
        path.lineTo(c.x(), c.y() + h * 0.6);
        break;
    case Icon::Minus:
        path.moveTo(c.x() - h * 0.6, c.y());
        path.lineTo(c.x() + h * 0.6, c.y());
        break;
    case Icon::Up:
    case Icon::Down: {
        // dir flips the triangle: for Up it is -1, which puts the flat side 0.3 h below the centre
        // and the tip 0.35 h above it. The filled triangle is drawn at once, so the common
        // drawPath at the end is skipped.
        const qreal dir = icon == Icon::Up ? -1 : 1;
        QPainterPath triangle;
        triangle.moveTo(c.x() - h * 0.55, c.y() - dir * h * 0.3);
        triangle.lineTo(c.x() + h * 0.55, c.y() - dir * h * 0.3);
        triangle.lineTo(c.x(), c.y() + dir * h * 0.35);
        triangle.closeSubpath();
        p.setBrush(colour);
        p.drawPath(triangle);
        return;
    }
    case Icon::Refresh: {
        const QRectF ring(c.x() - h * 0.55, c.y() - h * 0.55, h * 1.1, h * 1.1);
        // Qt measures these angles in degrees, anticlockwise from three o'clock. The arc starts at
        // 60 and sweeps 290 to end at 350, which leaves a gap of 70 degrees in the ring.
        path.arcMoveTo(ring, 60);
        path.arcTo(ring, 60, 290);
        // The arc's end has to be read before moveTo changes the current position; both strokes of
        // the arrow head meet there.
        const QPointF end = path.currentPosition();
        path.moveTo(end + QPointF(-h * 0.3, -h * 0.05));
        path.lineTo(end);
        path.lineTo(end + QPointF(h * 0.05, -h * 0.32));
        break;
    }
    case Icon::Close:
        path.moveTo(c.x() - h * 0.45, c.y() - h * 0.45);
        path.lineTo(c.x() + h * 0.45, c.y() + h * 0.45);
        path.moveTo(c.x() + h * 0.45, c.y() - h * 0.45);
        path.lineTo(c.x() - h * 0.45, c.y() + h * 0.45);
        break;
    case Icon::Lock: {
        const QRectF body(c.x() - h * 0.5, c.y() - h * 0.05, h, h * 0.7);
        p.setBrush(colour);
        p.drawRoundedRect(body, s / 20, s / 20);
        // The brush is cleared after the body because the shackle goes through the common drawPath
        // at the end, which would otherwise fill the arch.
        p.setBrush(Qt::NoBrush);
        path.moveTo(c.x() - h * 0.32, c.y() - h * 0.05);
        path.lineTo(c.x() - h * 0.32, c.y() - h * 0.35);
        // A sweep of -180 from the left side runs clockwise over the top to the right leg. A
        // positive sweep would bend the shackle down into the body.
        path.arcTo(QRectF(c.x() - h * 0.32, c.y() - h * 0.7, h * 0.64, h * 0.64), 180, -180);
        path.lineTo(c.x() + h * 0.32, c.y() - h * 0.05);
        break;
    }
    case Icon::Person:
        p.setBrush(colour);
        p.drawEllipse(QPointF(c.x(), c.y() - h * 0.3), h * 0.28, h * 0.28);
        // drawChord counts in sixteenths of a degree, so 180 * 16 is half a turn: the upper half
        // of the ellipse with its flat side down, as shoulders below the head.
        p.drawChord(QRectF(c.x() - h * 0.6, c.y() + h * 0.05, h * 1.2, h * 1.1), 0, 180 * 16);
        return;
    case Icon::Clock:
        p.drawEllipse(c, h * 0.7, h * 0.7);
        path.moveTo(c.x(), c.y() - h * 0.45);
        path.lineTo(c);
        path.lineTo(c.x() + h * 0.35, c.y());
        break;
    case Icon::Subject:
        for (int i = -1; i <= 1; ++i) {
            path.moveTo(c.x() - h * 0.55, c.y() + i * h * 0.4);
            path.lineTo(c.x() + h * 0.55, c.y() + i * h * 0.4);
        }
        break;
    case Icon::Backspace:
        path.moveTo(c.x() - h * 0.75, c.y());
        path.lineTo(c.x() - h * 0.35, c.y() - h * 0.45);
        path.lineTo(c.x() + h * 0.75, c.y() - h * 0.45);
        path.lineTo(c.x() + h * 0.75, c.y() + h * 0.45);
        path.lineTo(c.x() - h * 0.35, c.y() + h * 0.45);
        path.closeSubpath();
        path.moveTo(c.x() - h * 0.05, c.y() - h * 0.2);
        path.lineTo(c.x() + h * 0.35, c.y() + h * 0.2);
        path.moveTo(c.x() + h * 0.35, c.y() - h * 0.2);
        path.lineTo(c.x() - h * 0.05, c.y() + h * 0.2);
        break;
    case Icon::Shift:
        path.moveTo(c.x(), c.y() - h * 0.6);
        path.lineTo(c.x() + h * 0.55, c.y());
        path.lineTo(c.x() + h * 0.25, c.y());
        path.lineTo(c.x() + h * 0.25, c.y() + h * 0.5);
        path.lineTo(c.x() - h * 0.25, c.y() + h * 0.5);
        path.lineTo(c.x() - h * 0.25, c.y());
        path.lineTo(c.x() - h * 0.55, c.y());
        path.closeSubpath();
        break;
    }
    p.drawPath(path);
}

// A rounded button with its face, in one of its variants.
void drawButton(QPainter &p, const QRectF &area, Variant variant, const Face &face)
{
    // Rounding follows the shorter side, so a 200 by 60 button gets a radius of 10.8. The same
    // value sets the side padding of the face below, which keeps it clear of the round corners.
    const qreal radius = qMin(area.width(), area.height()) * 0.18;
    const QRectF shape = area.adjusted(3, 3, -3, -3);
    QColor fill = kPanel;
    QColor edge = kPanelEdge;
    QColor ink = kText;
    if (variant == Variant::Pressed) {
        fill = kAccent;
        edge = kAccent;
        ink = kOnAccent;
    } else if (variant == Variant::Disabled) {
        fill = kDisabled;
        edge = kDisabled.lighter(130);
        ink = kDisabledText;
    }
    p.setPen(QPen(edge, 2));
    p.setBrush(fill);
    p.drawRoundedRect(shape, radius, radius);
    QRectF inner = shape.adjusted(radius * 0.6, 4, -radius * 0.6, -4);
    if (variant == Variant::Set) {
        // The setting is on: a lit mark at the right end.
        const qreal d = qMin(inner.height() * 0.3, 22.0);
        p.setPen(Qt::NoPen);
        p.setBrush(kAccent);
        p.drawEllipse(QPointF(inner.right() - d, inner.center().y()), d / 2, d / 2);
        // Takes twice the mark's diameter off the face so that the label is fitted and centred
        // beside the mark. With d = 22 the dot lies between 33 and 11 pixels before the old right
        // edge, and the text ends 44 pixels before it.
        inner.setRight(inner.right() - d * 2);
    }
    if (face.icon != Icon::None && face.text.isEmpty()) {
        const qreal s = qMin(inner.width(), inner.height()) * 0.7;
        drawIcon(p, QRectF(inner.center().x() - s / 2, inner.center().y() - s / 2, s, s), face.icon,
                 ink);
        return;
    }
    // One size for every label, larger for a key's one character; a label
    // too long for it is made smaller.
    const qreal textSize = face.text.size() == 1 ? area.height() * 0.45
                                                 : qMin(area.height() * 0.3, 32.0);
    // A button counts as square while it is less than twice as wide as high: 150 by 100 stacks
    // icon and label, 200 by 100 puts them side by side.
    if (face.icon != Icon::None && area.width() < area.height() * 2) {
        // Square buttons: the icon above its label.
        const qreal s = inner.height() * 0.4;
        drawIcon(p, QRectF(inner.center().x() - s / 2, inner.top() + inner.height() * 0.12, s, s),
                 face.icon, ink);
        // The icon ends at 0.52 of the inner height (0.12 + 0.4), so a label box starting at 0.58
        // leaves a small gap between them.
        inner.setTop(inner.top() + inner.height() * 0.58);
        p.setPen(ink);
        drawFitted(p, inner, face.text, int(textSize * 0.6), true);
        return;
    }
    if (face.icon != Icon::None) {
        // The icon takes at most 30 percent of the width, so that the label keeps the larger
        // share; the factor 1.3 below adds a gap of 0.3 of the icon's size.
        const qreal s = qMin(inner.height() * 0.5, inner.width() * 0.3);
        drawIcon(p, QRectF(inner.left(), inner.center().y() - s / 2, s, s), face.icon, ink);
        inner.setLeft(inner.left() + s * 1.3);
    }
    // Without an icon the pen still has the edge colour, or is off after the set mark, so the ink
    // has to be set before the label is drawn.
    p.setPen(ink);
    drawFitted(p, inner, face.text, int(textSize), true);
}

// A text on nothing: titles and labels over the page's background.
void drawLabel(QPainter &p, const QRectF &area, const QString &text, const QColor &colour,
               bool bold = true, Qt::Alignment align = Qt::AlignCenter)
{
    p.setPen(colour);
    // 0.8 of the height is only the upper limit; drawFitted goes lower for a text that is too
    // wide.
    drawFitted(p, area.adjusted(1, 1, -1, -1), text, int(area.height() * 0.8), bold, align);
}

// Both ends of the gradient lie on the left edge, so the colour changes from top to bottom only.
void drawBackground(QPainter &p, const QRectF &area)
{
    QLinearGradient shade(area.topLeft(), area.bottomLeft());
    shade.setColorAt(0, kScreenTop);
    shade.setColorAt(1, kScreen);
    p.fillRect(area, shade);
}

// The outline is 2 pixels wide and centred on its path, so the inset of 1 keeps the outer half
// inside the area. Without it the image's edge would cut the line when the panel fills the image.
void drawPanel(QPainter &p, const QRectF &area, const QColor &fill)
{
    p.setPen(QPen(kPanelEdge, 2));
    p.setBrush(fill);
    p.drawRoundedRect(area.adjusted(1, 1, -1, -1), 16, 16);
}

// A solid line fills the whole area, so the image's size sets its thickness and direction. Dashes
// are 6 pixels long with gaps of 6 and advance along x, which suits horizontal lines. At a width
// of 100 the last dash starts at 96 and would reach 102; the image cuts off the rest.
void drawLine(QPainter &p, const QRectF &area, bool dashed)
{
    if (!dashed) {
        p.fillRect(area, kLine);
        return;
    }
    for (qreal x = area.left(); x < area.right(); x += 12)
        p.fillRect(QRectF(x, area.top(), 6, area.height()), kLine);
}

// The switch that "private_on.png" and "private_off.png" draw: the first is
// shown while the switch is off (its rest image), the second, its pressed
// image, while it is on.
void drawSwitch(QPainter &p, const QRectF &area, bool on)
{
    // For a 100 by 50 image the track is 88 by 32, r is 16 and the knob's radius 12. An end radius
    // of half the height gives the track its fully round ends.
    const QRectF track = area.adjusted(6, area.height() * 0.18, -6, -area.height() * 0.18);
    const qreal r = track.height() / 2;
    p.setPen(Qt::NoPen);
    p.setBrush(on ? kAccent : kPanelEdge);
    p.drawRoundedRect(track, r, r);
    const qreal knob = r - 4;
    const QPointF centre(on ? track.right() - r : track.left() + r, track.center().y());
    p.setBrush(kText);
    p.drawEllipse(centre, knob, knob);
    // The word gets the part of the track that the knob leaves free: left of it when on, right of
    // it when off. In the 88 by 32 track that part is 88 - 32 - 8 = 48 pixels wide.
    const QRectF words = on ? QRectF(track.left() + 8, track.top(), track.width() - 2 * r - 8, track.height())
                            : QRectF(track.left() + 2 * r, track.top(), track.width() - 2 * r - 8, track.height());
    p.setPen(on ? kOnAccent : kText);
    drawFitted(p, words, on ? QStringLiteral("ON") : QStringLiteral("OFF"), int(track.height() * 0.5), true);
}

// The box takes half of the shorter side and sits in the middle, so a transparent margin remains
// around it. The tick uses the dark ink because a ticked box is filled with the accent.
void drawTickBox(QPainter &p, const QRectF &area, bool ticked)
{
    const qreal s = qMin(area.width(), area.height()) * 0.5;
    const QRectF box(area.center().x() - s / 2, area.center().y() - s / 2, s, s);
    p.setPen(QPen(ticked ? kAccent : kPanelEdge, 4));
    p.setBrush(ticked ? kAccent : kField);
    p.drawRoundedRect(box, s / 6, s / 6);
    if (ticked)
        drawIcon(p, box.adjusted(s * 0.1, s * 0.1, -s * 0.1, -s * 0.1), Icon::Check, kOnAccent);
}

// Signal bars: bars lit of three; none lit and a cross for no signal.
void drawSignal(QPainter &p, const QRectF &area, int lit)
{
    // With a fifth of the width per bar, the bars start at 0.5, 2 and 3.5 bar widths, which leaves
    // half a bar between them and at both ends.
    const qreal w = area.width() / 5;
    for (int i = 0; i < 3; ++i) {
        const qreal height = area.height() * (0.35 + 0.3 * i);
        const QRectF bar(area.left() + w * (0.5 + i * 1.5), area.bottom() - height - 2, w, height);
        // Bars light up from the shortest on: lit = 2 lights the first two, and a value above 3
        // lights all three.
        p.fillRect(bar, i < lit ? kAccent : kPanelEdge);
    }
    if (lit == 0) {
        const qreal s = area.height() * 0.4;
        drawIcon(p, QRectF(area.right() - s - 2, area.top() + 2, s, s), Icon::Close, kSubtleText);
    }
}

// The clock's dial: a dark disc with a tick for every minute, a longer one
// for every hour and the hours' numbers.
void drawDial(QPainter &p, const QRectF &area)
{
    const QPointF c = area.center();
    // Ticks and numbers sit at fixed pixel distances inside this radius, not in proportion to it.
    // The radius has to be well above 70, or the numbers would crowd at the centre or cross it.
    const qreal r = qMin(area.width(), area.height()) / 2 - 4;
    p.setPen(QPen(kPanelEdge, 4));
    p.setBrush(kField);
    p.drawEllipse(c, r, r);
    for (int i = 0; i < 60; ++i) {
        // Angles start at twelve o'clock and run clockwise, so x takes the sine and y subtracts
        // the cosine, as y grows downwards. Minute 15 gives kPi / 2 and its tick lies at three
        // o'clock.
        const qreal a = i * kPi / 30;
        const bool hour = i % 5 == 0;
        // Both kinds of tick end 8 pixels inside the rim and differ in where they begin: hour
        // ticks are 26 pixels long, minute ticks 8.
        const qreal inner = r - (hour ? 34 : 16);
        p.setPen(QPen(hour ? kText : kSubtleText, hour ? 6 : 2, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(c.x() + std::sin(a) * inner, c.y() - std::cos(a) * inner),
                   QPointF(c.x() + std::sin(a) * (r - 8), c.y() - std::cos(a) * (r - 8)));
    }
    p.setPen(kText);
    p.setFont(fontOfSize(int(r / 7), true));
    for (int hour = 1; hour <= 12; ++hour) {
        const qreal a = hour * kPi / 6;
        const QPointF at(c.x() + std::sin(a) * (r - 70), c.y() - std::cos(a) * (r - 70));
        // The box is there only to centre the number on its point, so that one and two digits are
        // placed alike.
        p.drawText(QRectF(at.x() - 40, at.y() - 30, 80, 60), Qt::AlignCenter, QString::number(hour));
    }
}

// The frame around the pairing code: corner marks at the outer edge only, so
// that the white square behind shows through around the code and the code
// keeps the quiet zone a scanner needs.
void drawCodeFrame(QPainter &p, const QRectF &area)
{
    const qreal arm = area.width() * 0.14;
    const qreal t = 8;
    p.setPen(Qt::NoPen);
    p.setBrush(kAccent);
    const QRectF a = area.adjusted(4, 4, -4, -4);
    for (const QPointF &corner : {a.topLeft(), a.topRight(), a.bottomLeft(), a.bottomRight()}) {
        // dx and dy point from the corner towards the centre, so the same two bars serve all four
        // corners. In a 200 by 200 area the top right corner is (196, 4) with dx -1 and dy 1, and
        // its flat bar covers x 168 to 196 and y 4 to 12.
        const qreal dx = corner.x() < a.center().x() ? 1 : -1;
        const qreal dy = corner.y() < a.center().y() ? 1 : -1;
        // A bar that grows left or up has a negative width or height; normalized() swaps its edges
        // into an ordinary rectangle.
        p.drawRect(QRectF(corner, QPointF(corner.x() + dx * arm, corner.y() + dy * t)).normalized());
        p.drawRect(QRectF(corner, QPointF(corner.x() + dx * t, corner.y() + dy * arm)).normalized());
    }
}

// A big card for the update page's outcome.
void drawCard(QPainter &p, const QRectF &area, Icon icon, const QString &text, bool good)
{
    drawPanel(p, area, kPanel);
    // The icon covers 12 to 48 percent of the height and the text 56 to 88 percent, so the two
    // can't meet.
    const qreal s = area.height() * 0.36;
    drawIcon(p, QRectF(area.center().x() - s / 2, area.top() + area.height() * 0.12, s, s), icon,
             good ? kAccent : kSubtleText);
    // drawIcon has left the pen in the icon's colour, so the text colour must be set after it.
    p.setPen(kText);
    drawFitted(p, QRectF(area.left() + 16, area.top() + area.height() * 0.56, area.width() - 32,
                         area.height() * 0.32),
               text, 30, true);
}

// Monday comes first, and the positions have to agree with numberWord(), whose result is used as
// an index here. The short forms are also compared with the first three letters of names such as
// "monday".
const QStringList &weekDays()
{
    static const QStringList days{QStringLiteral("Mon"), QStringLiteral("Tue"), QStringLiteral("Wed"),
                                  QStringLiteral("Thu"), QStringLiteral("Fri"), QStringLiteral("Sat"),
                                  QStringLiteral("Sun")};
    return days;
}

// Gives a position counted from zero, 0 for "one" and 6 for "seven", and -1 for any other word.
// Callers must test the result before they use it as an index.
int numberWord(const QString &word)
{
    static const QStringList words{QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("three"),
                                   QStringLiteral("four"), QStringLiteral("five"), QStringLiteral("six"),
                                   QStringLiteral("seven")};
    return words.indexOf(word);
}

// The faces of buttons, by the name without its "_normal", "_focus" ...
// ending.
const QHash<QString, Face> &buttonFaces()
{
    // Built on the first call and shared afterwards. Keys must equal the stem exactly, spaces and
    // capitals included, as in "basic _setup" and "English". A face is used only for a name with a
    // variant ending: "cancel_focus" becomes the Cancel button, plain "cancel" a check mark.
    static const QHash<QString, Face> faces{
        {QStringLiteral("return"), {QString(), Icon::Back}},
        {QStringLiteral("right"), {QStringLiteral("Meetings"), Icon::Clock}},
        {QStringLiteral("add"), {QString(), Icon::Plus}},
        {QStringLiteral("confirm"), {QString(), Icon::Check}},
        {QStringLiteral("join"), {QStringLiteral("Join"), Icon::None}},
        // The connected network's button: it disconnects and forgets the
        // saved key.
        {QStringLiteral("set"), {QStringLiteral("Forget"), Icon::Close}},
        {QStringLiteral("up"), {QString(), Icon::Up}},
        {QStringLiteral("reduce"), {QString(), Icon::Down}},
        {QStringLiteral("edit_add"), {QString(), Icon::Up}},
        {QStringLiteral("edit_sub"), {QString(), Icon::Down}},
        {QStringLiteral("last"), {QString(), Icon::Back}},
        {QStringLiteral("next"), {QString(), Icon::Forward}},
        {QStringLiteral("back_to_today"), {QStringLiteral("Today"), Icon::None}},
        {QStringLiteral("del2"), {QString(), Icon::Backspace}},
        {QStringLiteral("pound_sign"), {QStringLiteral("#"), Icon::None}},
        {QStringLiteral("ok"), {QStringLiteral("OK"), Icon::None}},
        {QStringLiteral("cancel"), {QStringLiteral("Cancel"), Icon::None}},
        {QStringLiteral("determine"), {QStringLiteral("OK"), Icon::None}},
        {QStringLiteral("personality_locking"), {QStringLiteral("Custom lock"), Icon::Lock}},
        {QStringLiteral("reset_password"), {QStringLiteral("Admin code"), Icon::None}},
        {QStringLiteral("fixed_time"), {QStringLiteral("Timers"), Icon::Clock}},
        {QStringLiteral("screensaver"), {QStringLiteral("Screensaver"), Icon::None}},
        {QStringLiteral("summer_season"), {QStringLiteral("Summer"), Icon::None}},
        {QStringLiteral("seasonal_winter"), {QStringLiteral("Winter"), Icon::None}},
        {QStringLiteral("basic _setup"), {QStringLiteral("Basic settings"), Icon::None}},
        {QStringLiteral("distribution_network_binding"), {QStringLiteral("Network"), Icon::None}},
        {QStringLiteral("equipment_upgrade"), {QStringLiteral("Update"), Icon::None}},
        {QStringLiteral("lock"), {QStringLiteral("Locked"), Icon::Lock}},
        {QStringLiteral("unlock"), {QStringLiteral("Unlocked"), Icon::None}},
        {QStringLiteral("summer"), {QStringLiteral("Summer"), Icon::None}},
        {QStringLiteral("winter"), {QStringLiteral("Winter"), Icon::None}},
        {QStringLiteral("chinese"), {QStringLiteral("中文"), Icon::None}},
        {QStringLiteral("English"), {QStringLiteral("English"), Icon::None}},
        {QStringLiteral("open"), {QStringLiteral("On"), Icon::None}},
        {QStringLiteral("close"), {QStringLiteral("Off"), Icon::None}},
        {QStringLiteral("wifi_set"), {QStringLiteral("Wi-Fi"), Icon::None}},
        {QStringLiteral("binding_equipment"), {QStringLiteral("Bind"), Icon::None}},
        {QStringLiteral("unpinless"), {QStringLiteral("Unbind"), Icon::None}},
        {QStringLiteral("language_choice"), {QStringLiteral("Language"), Icon::None}},
        {QStringLiteral("timeset"), {QStringLiteral("Date and time"), Icon::None}},
        {QStringLiteral("qr_code"), {QStringLiteral("Pairing code"), Icon::None}},
        {QStringLiteral("resources_to_upgrade"), {QStringLiteral("Update resources"), Icon::None}},
        {QStringLiteral("system_fupgrade"), {QStringLiteral("Update system"), Icon::None}},
    };
    return faces;
}

// Titles and labels drawn over the page, by name.
const QHash<QString, QString> &labels()
{
    // Holds the wording only; size, colour and alignment come from the branch of demoLookImage
    // that looks the name up.
    static const QHash<QString, QString> texts{
        {QStringLiteral("title"), QStringLiteral("Custom lock")},
        {QStringLiteral("season"), QStringLiteral("Season")},
        {QStringLiteral("language"), QStringLiteral("Language")},
        {QStringLiteral("screensaver_title"), QStringLiteral("Screensaver")},
        {QStringLiteral("reset_passwords_title"), QStringLiteral("New admin code")},
        {QStringLiteral("basic_setup_title"), QStringLiteral("Basic settings")},
        {QStringLiteral("date_and_time_settings_title"), QStringLiteral("Date and time")},
        {QStringLiteral("qr_code_binding"), QStringLiteral("Pairing code")},
        {QStringLiteral("equipment_upgrade_title"), QStringLiteral("Update")},
        {QStringLiteral("time_title"), QStringLiteral("Timers")},
        {QStringLiteral("choice_device_title"), QStringLiteral("Devices")},
        {QStringLiteral("edit_time"), QStringLiteral("Time and days")},
        {QStringLiteral("list_conference"), QStringLiteral("Meetings")},
        {QStringLiteral("distribution_network_binding_title"), QStringLiteral("Network")},
        {QStringLiteral("wifi_set_title"), QStringLiteral("Wi-Fi")},
        {QStringLiteral("wifi_title"), QStringLiteral("Wi-Fi")},
        {QStringLiteral("district_network"), QStringLiteral("Networks in range")},
        {QStringLiteral("enter_password_title"), QStringLiteral("Network key")},
        {QStringLiteral("wifi"), QStringLiteral("Network")},
        {QStringLiteral("password"), QStringLiteral("Code")},
        {QStringLiteral("determine_password"), QStringLiteral("Again")},
        {QStringLiteral("input_password"), QStringLiteral("Enter the code")},
        {QStringLiteral("pop_up_windows_title"), QStringLiteral("Enter the code")},
        {QStringLiteral("date"), QStringLiteral("Date")},
        {QStringLiteral("time"), QStringLiteral("Time")},
        {QStringLiteral("year"), QStringLiteral("Year")},
        {QStringLiteral("month"), QStringLiteral("Month")},
        {QStringLiteral("day"), QStringLiteral("Day")},
        {QStringLiteral("hour"), QStringLiteral("h")},
        {QStringLiteral("minute"), QStringLiteral("min")},
        {QStringLiteral("semicolon"), QStringLiteral(":")},
        {QStringLiteral("colon"), QStringLiteral(":")},
        {QStringLiteral("colon_1"), QStringLiteral(":")},
        {QStringLiteral("comma"), QStringLiteral(",")},
        {QStringLiteral("repeat_week"), QStringLiteral("Repeat on")},
        {QStringLiteral("scan_hint"), QStringLiteral("Scan with the app to pair the panel")},
        {QStringLiteral("screen_protection_meeting_title"), QStringLiteral("Meeting")},
        {QStringLiteral("screen_protection_meeting_time"), QStringLiteral("Time")},
    };
    return texts;
}

// Names whose label is left-aligned, at up to 26 pixels. Each needs an entry in labels() as well,
// because the text comes from there and a missing one would draw nothing.
const QStringList &rowLabels()
{
    static const QStringList names{QStringLiteral("password"), QStringLiteral("determine_password"),
                                   QStringLiteral("wifi"), QStringLiteral("date"),
                                   QStringLiteral("time")};
    return names;
}

// The key a keyboard image stands for: page prefix, row and column.
QString keyboardKey(const QString &base)
{
    // The anchors demand that the whole name matches, so the variant ending must be cut off before
    // the call. "capital_2_3" gives page "capital", row 2 and column 3, which is "D".
    static const QRegularExpression key(
        QStringLiteral("^(lower_case|capital|figure|sign)_(\\d+)_(\\d+)$"));
    const QRegularExpressionMatch m = key.match(base);
    // An empty result tells the caller that the name is no keyboard key; positions outside the
    // rows below give the same answer.
    if (!m.hasMatch())
        return QString();
    const QString page = m.captured(1);
    const int row = m.captured(2).toInt();
    const int column = m.captured(3).toInt();
    // Columns count from 1 and each character holds one place. The space that opens each third row
    // stands in for the special key of column 1, so "lower_case_3_2" is "z". The three dots in the
    // signs page's second row hold columns 7 to 9, which are answered before the lookup, and keep
    // the last sign at column 10.
    static const QHash<QString, QStringList> rows{
        {QStringLiteral("lower_case"), {QStringLiteral("qwertyuiop"), QStringLiteral("asdfghjkl"),
                                        QStringLiteral(" zxcvbnm")}},
        {QStringLiteral("capital"), {QStringLiteral("QWERTYUIOP"), QStringLiteral("ASDFGHJKL"),
                                     QStringLiteral(" ZXCVBNM")}},
        {QStringLiteral("figure"), {QStringLiteral("1234567890"), QStringLiteral("-/:;()$&@\""),
                                    QStringLiteral(" .,?!'")}},
        {QStringLiteral("sign"), {QStringLiteral("[]{}#%^*+="), QStringLiteral("-\\|~<>...\u00b7"),
                                  QStringLiteral(" .,?!'")}},
    };
    // Three keys of the signs page type "xx".
    if (page == QLatin1String("sign") && row == 2 && column >= 7 && column <= 9)
        return QStringLiteral("xx");
    if (row == 4) {
        // Letters and numbers, space, join. The signs page shows the letter
        // pages' image of the first key, which leads there to the letters
        // and on the letter pages to the numbers: it names both.
        if (column == 1)
            return page == QLatin1String("figure") ? QStringLiteral("abc")
                                                   : QStringLiteral("abc \u21c4 123");
        return column == 2 ? QStringLiteral("space") : QStringLiteral("join");
    }
    if (row == 3 && column == 1) {
        if (page == QLatin1String("figure"))
            return QStringLiteral("#+=");
        if (page == QLatin1String("sign"))
            return QStringLiteral("123");
        return QStringLiteral("\u21e7"); // the case switch
    }
    if (page == QLatin1String("capital") && row == 3 && column == 9)
        return QStringLiteral("\u232b"); // delete
    // value() gives an empty string for a row that isn't in the list, so row 0 or 5 fails the
    // column check and returns an empty result instead of reading out of range.
    const QString keys = rows.value(page).value(row - 1);
    return column >= 1 && column <= keys.size() ? QString(keys.at(column - 1)) : QString();
}

} // namespace

// The name picks the picture and the caller picks the size, to which the helpers adapt. Both sides
// must be positive, because a QImage of zero size is null and can't be painted on. A name without
// a branch of its own still gets a visible panel.
QImage demoLookImage(const QString &fileName, int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32);
    // A new QImage holds undefined pixels, so it is cleared first. Whatever no helper paints, such
    // as the corners around a button, stays transparent.
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const QRectF area(0, 0, width, height);

    QString base = fileName;
    // Turns "private_on.png" into "on". Both patterns are anchored, so the same letters in the
    // middle of a name are kept.
    base.remove(QRegularExpression(QStringLiteral("^private_")));
    base.remove(QRegularExpression(QStringLiteral("\\.png$")));

    // Button variants by their ending.
    static const QRegularExpression ending(
        QStringLiteral("_(state_normal|normal_enable|normal|mormal|focus|disable)$"));
    const QRegularExpressionMatch variantMatch = ending.match(base);
    // The leftmost match counts, so "summer_state_normal" splits into "summer" and "state_normal",
    // not into "summer_state" and "normal". Without an ending, stem equals base and kind is empty.
    const QString stem = variantMatch.hasMatch() ? base.left(variantMatch.capturedStart()) : base;
    const QString kind = variantMatch.captured(1);
    // The endings "normal", "mormal" and "normal_enable" have no test in the chain below and keep
    // this value, unless one of the exceptions for single stems changes it.
    Variant variant = Variant::Normal;
    if (kind == QLatin1String("focus"))
        variant = Variant::Pressed;
    else if (kind == QLatin1String("disable"))
        variant = Variant::Disabled;
    else if (kind == QLatin1String("state_normal"))
        variant = Variant::Set;
    // The calendar shows its month buttons' "_focus" images at rest and
    // their "_normal" images while pressed.
    if (stem == QLatin1String("last") || stem == QLatin1String("next"))
        variant = kind == QLatin1String("focus") ? Variant::Normal : Variant::Pressed;
    // The password page's Join rests on "_normal_enable" while a key is
    // typed; its plain "_normal" image stands for Join doing nothing.
    if (stem == QLatin1String("join") && kind == QLatin1String("normal"))
        variant = Variant::Disabled;

    // The empty last alternative lets a bare digit match too. As base is tested and not stem,
    // "tt_5" and "5" are plain digits here, while "5_normal" passes on to become a keypad button.
    static const QRegularExpression digit(QStringLiteral("^(set_time_|tt_|t_|)(\\d)$"));
    const QRegularExpressionMatch digitMatch = digit.match(base);

    // From here on the first matching branch wins, so moving one can change a picture. "date", for
    // example, is in both rowLabels() and labels() and has to meet the left-aligned branch first.
    if (base == QLatin1String("bg") || base == QLatin1String("admin_bg")) {
        drawBackground(p, area);
    } else if (base == QLatin1String("pop_up_windows_bg")) {
        drawPanel(p, area, kPanel);
    } else if (base == QLatin1String("keyboard_bg") || base == QLatin1String("bg_keyboard")) {
        drawPanel(p, area, kField);
    } else if (base == QLatin1String("input_bg")) {
        drawPanel(p, area.adjusted(0, 8, 0, -8), kField);
    } else if (base.contains(QLatin1String("line")) || base == QLatin1String("separation")) {
        // Any name containing "line" ends here, so a new name with these letters needs its branch
        // further up. Only "imaginary_line" is dashed.
        drawLine(p, area, base == QLatin1String("imaginary_line"));
    } else if (digitMatch.hasMatch()) {
        // Time, date and stepper digits.
        drawLabel(p, area, digitMatch.captured(2), kText);
    } else if (base == QLatin1String("on") || base == QLatin1String("off")) {
        drawSwitch(p, area, base == QLatin1String("off"));
    } else if (stem == QLatin1String("normal") || stem == QLatin1String("focus")) {
        // The tick box images are called just "normal" and "focus". Without a leading underscore
        // these words don't match as an ending, so stem still holds the whole name.
        drawTickBox(p, area, stem == QLatin1String("focus"));
    } else if (base.startsWith(QLatin1String("wifi")) && base.size() == 5) {
        // Exactly one character may follow "wifi": "wifi2" lights two bars, and a character that
        // isn't a digit gives 0, the crossed out signal.
        drawSignal(p, area, base.at(4).isDigit() ? base.at(4).digitValue() : 0);
    } else if (base == QLatin1String("dial_plate")) {
        drawDial(p, area);
    } else if (base == QLatin1String("qr_code_decoration")) {
        drawCodeFrame(p, area);
    } else if (base == QLatin1String("dot_normal")) {
        // The painter is new in each call and has no brush yet, so this draws only a ring. Taking
        // 3 off the radius leaves room for the pen's width.
        p.setPen(QPen(kText, 3));
        p.drawEllipse(area.center(), width / 2.0 - 3, height / 2.0 - 3);
    } else if (base == QLatin1String("dot_focus") || base == QLatin1String("dot")) {
        p.setPen(Qt::NoPen);
        p.setBrush(kAccent);
        p.drawEllipse(area.center(), width / 2.0 - 2, height / 2.0 - 2);
    } else if (base == QLatin1String("today")) {
        p.setPen(QPen(kAccent, 3));
        p.drawEllipse(area.center(), width / 2.0 - 3, height / 2.0 - 3);
    } else if (base == QLatin1String("the_same_day")) {
        p.setPen(Qt::NoPen);
        // An alpha of 90 out of 255, about 35 percent, lets whatever lies under the image show
        // through.
        p.setBrush(QColor(0x33, 0xFF, 0xCC, 90));
        p.drawEllipse(area.center(), width / 2.0 - 1, height / 2.0 - 1);
    } else if (weekDays().indexOf(base.left(1).toUpper() + base.mid(1, 2)) >= 0
               && base.endsWith(QLatin1String("day"))) {
        // The first day's mark of a timer row: the day's name.
        drawLabel(p, area, base.left(1).toUpper() + base.mid(1, 2), kText);
    } else if (numberWord(base) >= 1) {
        // A following day's mark of a timer row: narrow, so two letters, in
        // the size the widest of them takes.
        p.setPen(kText);
        // "one" doesn't come here because the test starts at index 1. "two" gives index 1, "Tue",
        // cut to "Tu".
        drawFitted(p, area, weekDays().at(numberWord(base)).left(2), 15, true);
    } else if (numberWord(stem) >= 0 && variantMatch.hasMatch()) {
        // The day buttons of the time and days page.
        drawButton(p, area, variant, {weekDays().at(numberWord(stem)), Icon::None});
    } else if (!keyboardKey(stem).isEmpty()) {
        drawButton(p, area, variant, {keyboardKey(stem), Icon::None});
    } else if (QRegularExpression(QStringLiteral("^\\d$")).match(stem).hasMatch()) {
        // The code keypad's digits.
        drawButton(p, area, variant, {stem, Icon::None});
    } else if (buttonFaces().contains(stem) && variantMatch.hasMatch()) {
        drawButton(p, area, variant, buttonFaces().value(stem));
    } else if (base == QLatin1String("refresh_focus")) {
        // The Wi-Fi page's only refresh image, shown at rest and turned
        // while it scans.
        drawIcon(p, area.adjusted(width * 0.25, height * 0.25, -width * 0.25, -height * 0.25),
                 Icon::Refresh, kAccent);
    } else if (base == QLatin1String("drop_down_list")) {
        drawIcon(p, area, Icon::Down, kText);
    } else if (base == QLatin1String("lock_close")) {
        drawIcon(p, area, Icon::Lock, kSubtleText);
    } else if (base == QLatin1String("cancel")) {
        // The mark in front of the connected network's name (no button).
        drawIcon(p, area.adjusted(width * 0.15, height * 0.15, -width * 0.15, -height * 0.15),
                 Icon::Check, kAccent);
    } else if (base == QLatin1String("icon_close")) {
        drawIcon(p, area.adjusted(width * 0.2, height * 0.2, -width * 0.2, -height * 0.2),
                 Icon::Close, kText);
    } else if (base == QLatin1String("icon_administrators")) {
        p.setPen(Qt::NoPen);
        p.setBrush(kPanel);
        p.drawEllipse(area.adjusted(4, 4, -4, -4));
        drawIcon(p, area.adjusted(width * 0.2, height * 0.2, -width * 0.2, -height * 0.2),
                 Icon::Person, kAccent);
    } else if (base == QLatin1String("icon_subject")) {
        drawIcon(p, area, Icon::Subject, kAccent);
    } else if (base == QLatin1String("icon_time")) {
        drawIcon(p, area, Icon::Clock, kAccent);
    } else if (base == QLatin1String("resource_updating")) {
        drawCard(p, area, Icon::Refresh, QStringLiteral("Updating resources..."), true);
    } else if (base == QLatin1String("in_system_copy")) {
        drawCard(p, area, Icon::Refresh, QStringLiteral("Copying the system..."), true);
    } else if (base == QLatin1String("update_successfully")) {
        drawCard(p, area, Icon::Check, QStringLiteral("Resources updated"), true);
    } else if (base == QLatin1String("copy_complete")) {
        drawCard(p, area, Icon::Check, QStringLiteral("System copied"), true);
    } else if (base == QLatin1String("no_u_disk_detected")) {
        // The false turns the icon from the accent to the subtle grey; the layout is the same as
        // for the other cards.
        drawCard(p, area, Icon::Close, QStringLiteral("No USB disk found"), false);
    } else if (base == QLatin1String("not_found_upgrade_resource_file")) {
        drawCard(p, area, Icon::Close, QStringLiteral("No update on the USB disk"), false);
    } else if (base.startsWith(QLatin1String("screen_protection_meeting"))) {
        // A name that begins this way but has no entry in labels() gives an empty text, and the
        // image stays transparent.
        drawLabel(p, area.adjusted(0, 8, 0, -8), labels().value(base), kAccent, true,
                  Qt::AlignLeft | Qt::AlignVCenter);
    } else if (rowLabels().contains(base)) {
        // The labels in front of a field or a row of steppers.
        p.setPen(kText);
        drawFitted(p, area, labels().value(base), 26, true, Qt::AlignLeft | Qt::AlignVCenter);
    } else if (labels().contains(base)) {
        // A tall image counts as a title even without the ending: "season" is white at up to 34
        // pixels when 60 high, but subtle grey at up to 24 pixels when 40 high.
        const bool title = height >= 50 || base.endsWith(QLatin1String("title"));
        // Titles share one size, so they stay clear of the buttons beside them.
        p.setPen(title ? kText : kSubtleText);
        drawFitted(p, title ? area : area.adjusted(0, 4, 0, -4), labels().value(base),
                   title ? 34 : int(height * 0.6), true);
    } else {
        // A name this look does not know yet: a plain panel with its name.
        QString words = base;
        // Uses base and not stem, so the ending stays readable: "foo_bar_focus" shows "foo bar
        // focus" on a pressed button.
        words.replace(QLatin1Char('_'), QLatin1Char(' '));
        drawButton(p, area, variant, {words, Icon::None});
    }
    // Painting has to be finished before the image is handed out, as the painter would otherwise
    // still be active on it at the return.
    p.end();
    return image;
}
