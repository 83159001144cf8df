// The console's pictures, drawn with QPainter so the program carries no image files.
#include "plataforma/Figuras.h"

#include <QFont>
#include <QFontMetrics>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

namespace pdv::plataforma {

namespace {

// The disc sits 4 pixels inside each edge of the 64-pixel picture, so it is 56 wide. The
// gradient's centre is moved 8 left and 10 up, and its radius is 0.75 × 56 = 42, so the disc is
// lit from the upper left.
void DesenhaDisco(QPainter& p, QColor cor)
{
    const QRectF disco(4, 4, TamanhoFigura - 8, TamanhoFigura - 8);
    QRadialGradient brilho(disco.center() - QPointF(8, 10), disco.width() * 0.75);
    brilho.setColorAt(0, cor.lighter(150));
    brilho.setColorAt(1, cor.darker(120));
    p.setPen(QPen(cor.darker(160), 2));
    p.setBrush(brilho);
    p.drawEllipse(disco);
}

// The start symbol is the disc with a white triangle on it.
void DesenhaInicio(QPainter& p, QColor cor)
{
    DesenhaDisco(p, cor);
    QPainterPath triangulo;
    // The triangle points right: (25,18), (47,32) and (25,46) put its tip on the picture's middle
    // row, 32.
    triangulo.moveTo(25, 18);
    triangulo.lineTo(47, 32);
    triangulo.lineTo(25, 46);
    triangulo.closeSubpath();
    // No outline, so the triangle is plain white.
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawPath(triangulo);
}

void DesenhaSaida(QPainter& p)
{
    DesenhaDisco(p, QColor(200, 30, 30));
    // The power symbol: an open ring and a bar through its gap.
    p.setPen(QPen(Qt::white, 5, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    // Qt counts arc angles in sixteenths of a degree. The arc starts at 120° and runs 300°
    // clockwise, so it ends at 180°. That leaves a 60° gap at the top, between 60° and 120°.
    p.drawArc(QRectF(19, 20, 26, 26), 120 * 16, -300 * 16);
    // The bar runs down through the ring's gap on the centre column, x 32.
    p.drawLine(QPointF(32, 15), QPointF(32, 32));
}

}  // namespace

// The transparent fill keeps the corners outside the disc see-through. An unknown index therefore
// gives a fully transparent picture.
QPixmap FiguraAcao(int indice)
{
    QPixmap figura(TamanhoFigura, TamanhoFigura);
    figura.fill(Qt::transparent);
    QPainter p(&figura);
    p.setRenderHint(QPainter::Antialiasing);
    // Index 1 draws the same start symbol in grey.
    switch (indice) {
    case 0: DesenhaInicio(p, QColor(30, 160, 60)); break;
    case 1: DesenhaInicio(p, QColor(150, 150, 150)); break;
    case 2: DesenhaSaida(p); break;
    default: break;
    }
    return figura;
}

QPixmap Logotipo()
{
    // The logo is 168 × 56 pixels: the terminal drawing on the left and the text on the right.
    QPixmap logo(168, 56);
    logo.fill(Qt::transparent);
    QPainter p(&logo);
    p.setRenderHint(QPainter::Antialiasing);

    // A small terminal: screen with a prompt, on a stand.
    p.setPen(QPen(QColor(60, 60, 60), 2));
    p.setBrush(QColor(20, 30, 20));
    // The screen body is 50 × 36 with rounded corners. The stand below it ends at y 51.
    p.drawRoundedRect(QRectF(3, 4, 50, 36), 4, 4);
    p.setPen(QPen(QColor(60, 220, 90), 2));
    // The three green strokes of different lengths stand for text lines on the screen, with a
    // short prompt on the last one.
    p.drawLine(QPointF(10, 14), QPointF(30, 14));
    p.drawLine(QPointF(10, 22), QPointF(38, 22));
    p.drawLine(QPointF(10, 30), QPointF(16, 30));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(90, 90, 90));
    p.drawRect(QRectF(22, 40, 12, 6));
    p.drawRoundedRect(QRectF(12, 46, 32, 5), 2, 2);

    QFont nome;
    nome.setStyleHint(QFont::SansSerif);
    nome.setBold(true);
    // The largest size at which the name fits beside the terminal, whatever face is there.
    for (int pixels = 22; pixels > 10; --pixels) {
        nome.setPixelSize(pixels);
        if (QFontMetrics(nome).horizontalAdvance(QStringLiteral("pdv-vt100")) <= 106) break;
    }
    p.setFont(nome);
    p.setPen(QColor(20, 60, 140));
    // The text starts at x 58, just right of the screen drawing, which ends at x 53.
    p.drawText(QRectF(58, 2, 110, 30), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("pdv-vt100"));
    QFont linha;
    linha.setStyleHint(QFont::SansSerif);
    linha.setPixelSize(11);
    p.setFont(linha);
    p.setPen(QColor(80, 80, 80));
    // The second line sits below the name, in a fixed 11-pixel font.
    p.drawText(QRectF(58, 30, 110, 18), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("ponto de venda"));
    return logo;
}

}  // namespace pdv::plataforma
