// The text table in its three languages: one row per key, the texts with values inside them
// (instructions, credits, version, Top 100 title) built from their templates.
#include <string>
#include <vector>

#include "game/Ajust.h"
#include "texts/Literals.h"

namespace {

// The three language members share one type so that a pointer to member can select the column to
// load. Rows are filled by position, so a row's texts must keep the order key, Catalan, Spanish,
// English. A text left out at the end of a row would be a null pointer, which Omple cannot turn
// into a std::string.
struct Fila {
    const char* clau;
    const char* ca;
    const char* es;
    const char* en;
};

// \n in a text is a line break; every other character, spaces at the ends included, is shown.
constexpr Fila kTaula[] = {
    {"BtnJugar", "Jugar", "Jugar", "Play"},
    {"AvisServeiLocalOcupat", "Top 100 local no disponible: un altre Rollguard el fa servir",
     "Top 100 local no disponible: otro Rollguard lo está usando",
     "Local Top 100 unavailable: another Rollguard is using it"},
    {"AvisServeiLocalFallat", "Top 100 local no disponible: el servei no s'ha pogut engegar",
     "Top 100 local no disponible: el servicio no se pudo iniciar",
     "Local Top 100 unavailable: its service could not start"},
    {"BtnInstruccions", "Instruccions", "Instrucciones", "How to play"},
    {"BtnPuntuacions", "Top 100", "Top 100", "Top 100"},
    {"BtnCredits", "Crèdits", "Créditos", "About"},
    {"BtnSortir", "Sortir", "Salir", "Exit"},
    {"BtnOcultarMenu", "Oculta menú", "Ocultar menú", "Hide menu"},
    {"BtnMostrarMenu", "Mostra menú", "Mostrar menú", "Show menu"},
    {"TitolGameOver1", "Nou Rècord!", "Nuevo Récord!", "New Record!"},
    {"TitolGameOver2", "Fi del joc", "Fin del juego", "Game Over"},
    {"TextBestScore1", "Puntuació: {0}.\nFelicitats! ", "Puntuación: {0}.\nFelicidades! ",
     "Score: {0}.\nCongratulations! "},
    {"TextBestScore2", "Has quedat a la posició {0}!", "Has quedado en la posición {0}!", "You got position {0}!"},
    {"BtnContinuarAmbVideo", "Continua (Vídeo)", "Continuar (Vídeo)", "Continue (Video)"},
    {"PlaceholderNomUsuari", "Nom", "Nombre", "Enter your name here"},
    {"BtnGuardarPuntuacio", "Desa", "Guardar", "Save"},
    {"TextPuntuacioGuardada", "Puntuació desada", "Puntuación guardada", "High score saved"},
    {"TextPuntuacioNoGuardada", "La puntuació no s'ha pogut desar", "La puntuación no se pudo guardar",
     "High score couldn't be saved"},
    {"BtnPuntuacionsGameOver", "Top 100", "Top 100", "Top 100"},
    {"BtnVeureRepeticio", "Repetició", "Repetición", "Replay"},
    {"BtnReiniciarGameOver", "Reinicia", "Reiniciar", "Restart"},
    {"BtnMenuPrincipalGameOver", "Menú principal", "Menú principal", "Main menu"},
    {"TitolPausa", "Pausa", "Pausa", "Pause"},
    {"BtnContinuar", "Continua", "Continuar", "Continue"},
    {"BtnReiniciarPausa", "Reinicia", "Reiniciar", "Restart"},
    {"BtnInstruccionsPausa", "Instruccions", "Instrucciones", "How to play"},
    {"BtnMenuPrincipalPausa", "Menú principal", "Menú principal", "Main menu"},
    {"TitolInstruccions", "Instruccions", "Instrucciones", "How to play"},
    {"BtnTancarInstruccions", "Tanca", "Cerrar", "Close"},
    {"TextCarregantPuntuacions", "(Carregant...)", "(Cargando...)", "(Loading...)"},
    {"BtnTancarPuntuacions", "Tanca", "Cerrar", "Close"},
    {"BtnReiniciarPuntuacions", "Esborrar\npuntuacions", "Borrar\npuntuaciones", "Reset scores"},
    {"BtnActualitzarPuntuacions", "Actualitzar", "Actualizar", "Refresh"},
    {"BtnTaulerVerificat", "Verificades", "Verificadas", "Verified"},
    {"BtnTaulerTots", "Totes", "Todas", "All scores"},
    {"TitolPuntuacionsVerificades", "Top 100 verificat", "Top 100 verificado", "Verified Top 100"},
    {"BtnTaulerVerificatSenseTiquet", "Verificades: torna-hi més tard", "Verificadas: vuelve más tarde",
     "Verified: try again later"},
    {"BtnVeureVerificada", "Mira-la", "Verla", "Watch"},
    {"TextCarregantRepeticio", "(Carregant...)", "(Cargando...)", "(Loading...)"},
    {"TextRepeticioNoDisponible", "No disponible", "No disponible", "Not available"},
    // The day's game, the verified board's lists and the player's own rank.
    {"BtnPartidaDiaria", "Repte diari", "Reto diario", "Daily game"},
    {"AvisPartidaDiariaNoOferta", "El repte diari no s'ofereix en aquest servidor",
     "El reto diario no se ofrece en este servidor", "The daily game is not offered on this server"},
    {"AvisPartidaDiariaRefusada", "Repte diari: torna-hi més tard", "Reto diario: vuelve más tarde",
     "Daily game: try again later"},
    {"AvisPartidaDiariaSenseResposta", "Repte diari: el servidor no respon", "Reto diario: el servidor no responde",
     "Daily game: the server does not answer"},
    {"BtnVistaSempre", "Sempre", "Siempre", "All time"},
    {"BtnVistaSetmana", "Setmana", "Semana", "Week"},
    {"BtnVistaMes", "Mes", "Mes", "Month"},
    {"BtnVistaDia", "Del dia", "Del día", "Daily"},
    {"TitolPuntuacionsSetmana", "Top de la setmana", "Top de la semana", "Top of the week"},
    {"TitolPuntuacionsMes", "Top del mes", "Top del mes", "Top of the month"},
    {"TitolPuntuacionsDia", "Repte del {0}", "Reto del {0}", "Daily game {0}"},
    {"TextElTeuLloc", "El teu lloc", "Tu puesto", "Your rank"},
    {"TextTaulerNoDisponible", "Aquesta llista no està disponible ara", "Esta lista no está disponible ahora",
     "This list is not available now"},
    {"TitolCredits", "Crèdits", "Créditos", "About"},
    {"BtnTancarCredits", "Tanca", "Cerrar", "Close"},
    // The credits' music line when the settings name none, and the words on the ads SDK's placeholders.
    {"TextMusicaOriginal", "Temes originals fets per a Rollguard", "Temas originales hechos para Rollguard",
     "Original tracks made for Rollguard"},
    {"TextAnunciInsignia", "Anunci", "Anuncio", "Ad"},
    {"TextAnunciTitol", "Publicitat", "Publicidad", "Advertisement"},
    {"TextAnunciBanner", "bàner de mostra de l'SDK d'anuncis simulat", "banner de muestra del SDK de anuncios simulado",
     "placeholder banner of the simulated ads SDK"},
    {"TextAnunciVideo", "Vídeo amb recompensa de l'SDK d'anuncis simulat",
     "Vídeo con recompensa del SDK de anuncios simulado", "Rewarded video of the simulated ads SDK"},
    {"TextAnunciCompteEnrere1", "Recompensa d'aquí a 1 segon", "Recompensa en 1 segundo", "Reward in 1 second"},
    {"TextAnunciCompteEnrere", "Recompensa d'aquí a {0} segons", "Recompensa en {0} segundos", "Reward in {0} seconds"},
    {"TextTitolMenuConfirmacio0", "", "", ""},
    {"TextMenuConfirmacio0", "Esteu segur que voleu fer això?", "¿Estás seguro de que quieres hacer eso?",
     "Are you sure you want to do this?"},
    {"TextTitolMenuConfirmacio1", "Sortir", "Salir", "Exit"},
    {"TextMenuConfirmacio1", "Esteu segur que voleu sortir del joc?", "¿Estás seguro de que quieres salir del juego?",
     "Are you sure you want to quit the game?"},
    {"TextTitolMenuConfirmacio2", "Esborrar puntuacions", "Borrar puntuaciones", "Reset the scores"},
    {"TextMenuConfirmacio2", "Esteu segur que voleu esborrar les puntuacions?",
     "¿Estás seguro de que quieres borrar las puntuaciones?", "Are you sure you want to reset the scores?"},
    {"TextTitolMenuConfirmacio3", "Tornar al menú principal", "Volver al menú principal", "Return to main menu"},
    {"TextMenuConfirmacio3", "Esteu segur que voleu sortir de la partida i tornar al menú principal?",
     "¿Estás seguro de que quieres salir de la partida y volver al menú principal?",
     "Are you sure you want to quit the current game and return to the main menu?"},
    {"TextTitolMenuConfirmacio4", "Reiniciar", "Reiniciar", "Restart"},
    {"TextMenuConfirmacio4", "Esteu segur que voleu reiniciar la partida?",
     "¿Estás seguro de que quieres reiniciar la partida?", "Are you sure you want to restart the current game?"},
    {"TextTitolMenuConfirmacio5", "Puntuació no guardada", "Puntuación no guardada", "Score not saved"},
    {"TextMenuConfirmacio5", "No heu guardat la puntuació. Esteu segur que voleu sortir?",
     "No has guardado la puntuación. Estás seguro de que quieres salir?",
     "You haven't saved your score. Are you sure you want to quit?"},
    {"BtnSi", "Sí", "Sí", "Yes"},
    {"BtnNo", "No", "No", "No"},
    {"TextRodaCubsIlimitats", "Blocs il·limitats", "Bloques ilimitados", "Unlimited blocks"},
    {"TextRodaBarreres", "Barreres", "Barreras", "Walls"},
    {"TextRodaPlujaCubs", "Pluja de blocs", "Lluvia de bloques", "Block rain"},
    {"TextRodaAlentir", "Bola més gran", "Bola más grande", "Bigger ball"},
    {"TextRodaCubsIrrompibles", "Blocs irrompibles", "Bloques irrompibles", "Unbreakable blocks"},
    {"TextTemps", "Temps", "Tiempo", "Time"},
    {"TextTempsABatir", "Següent rècord ({0})", "Siguiente récord ({0})", "Next high score ({0})"},
    {"TextNouRecord", "Nou Rècord!", "Nuevo Récord!", "New Record!"},
    {"TextVelocitat", "Velocitat", "Velocidad", "Speed"},
    {"TextGiraTelefon", "Gira el telèfon en vertical", "Gira el teléfono en vertical", "Turn your phone upright"},
    {"NoHiHaPuntuacions", "Encara no hi ha puntuacions", "Aún no hay puntuaciones", "There's no scores yet"},
};

// The parts of one language that need values put into them, kept apart from the table because its
// rows are copied as they stand. Omple takes one of these together with the matching column of the
// table.
struct Plantilles {
    const char* instruccions;  // {0}..{6}: the colours of the bonus lines
    const char* credits;       // {0}: contact address, {1}: the music's line (its author's address)
    // Joined straight onto the number in the Top title, so it carries its own leading space, or is
    // empty when nothing follows the number.
    const char* sufixTitolPuntuacions;
};

// Filled by position: the instructions, the credits and the title's suffix. Neighbouring string
// literals join into one text, so the comma after the last bonus line is what ends the
// instructions; a stray comma earlier would push the rest into the next member. The number in each
// colour tag is an index into textosColorsTextInstruccions: {0} becomes #00DBFF on the blue line
// and {6} becomes #000000 on the black one.
constexpr Plantilles kPlantillesCa{
    "L'objectiu del joc és mantenir la bola dins el tauler. Clica la pantalla per posar cubs, controlar la bola i "
    "impedir que s'escapi.\n"
    "Les boles petites són bonus.\n"
    "Agafa-les per aconseguir millores.\n"
    "\n"
    "Hi ha 7 tipus de bonus:\n"
    "<color={0}><b>Blau:</b></color> Blocs il·limitats\n"
    "<color={1}><b>Groc:</b></color> Barreres\n"
    "<color={2}><b>Rosa:</b></color> Blocs als quatre costats\n"
    "<color={3}><b>Verd:</b></color> Pluja de blocs\n"
    "<color={4}><b>Taronja:</b></color> Augmentar mida bola\n"
    "<color={5}><b>Gris:</b></color> Blocs irrompibles\n"
    "<color={6}><b>Negre:</b></color> Triplicar Bola",
    "<b>Contacte:</b>\n"
    "{0}\n"
    "\n"
    "<b>Música:</b>\n"
    "{1}",
    " mundial"};

// The bonus lines must keep the numbering of the other two languages, since the same colour list
// is applied to all three. Moving a line is harmless as long as its number moves with it.
constexpr Plantilles kPlantillesEs{
    "El objetivo del juego es mantener la bola dentro del tablero. Pulsa la pantalla para poner cubos, controlar la "
    "bola e impedir que se escape.\n"
    "Las bolas pequeñas son bonus.\n"
    "Cógelas para consegir mejoras.\n"
    "\n"
    "Hay 7 tipos de bonus:\n"
    "<color={0}><b>Azul:</b></color> Bloques ilimitados\n"
    "<color={1}><b>Amarillo:</b></color> Barreras\n"
    "<color={2}><b>Rosa:</b></color> Bloques a los cuatro lados\n"
    "<color={3}><b>Verde:</b></color> Lluvia de bloques\n"
    "<color={4}><b>Naranja:</b></color> Aumentar tamaño bola\n"
    "<color={5}><b>Gris:</b></color> Bloques irrompibles\n"
    "<color={6}><b>Negro:</b></color> Triplicar Bola",
    "<b>Contacto:</b>\n"
    "{0}\n"
    "\n"
    "<b>Musica:</b>\n"
    "{1}",
    " mundial"};

// The suffix is empty here, so the title ends at the number: if numRecordsMax is 100 it reads "Top
// 100", where the other two languages give "Top 100 mundial".
constexpr Plantilles kPlantillesEn{
    "The aim of the game is to keep the ball on the board. Click to place cubes to control the ball and prevent it "
    "from escaping.\n"
    "Small balls are bonuses.\n"
    "Get them to get boosters.\n"
    "\n"
    "There's 7 types of boosters:\n"
    "<color={0}><b>Blue:</b></color> Unlimited blocks\n"
    "<color={1}><b>Yellow:</b></color> Walls\n"
    "<color={2}><b>Pink:</b></color> Blocks along the sides\n"
    "<color={3}><b>Green:</b></color> Block rain\n"
    "<color={4}><b>Orange:</b></color> Bigger ball\n"
    "<color={5}><b>Gray:</b></color> Unbreakable blocks\n"
    "<color={6}><b>Black:</b></color> Triple ball",
    "<b>Contact:</b>\n"
    "{0}\n"
    "\n"
    "<b>Music:</b>\n"
    "{1}",
    ""};

// Replaces every {k} with values[k] in one pass, so a value is never scanned again.
std::string Formata(const std::string& s, const std::vector<std::string>& values) {
    // The result is built apart from s, which is only read, so positions found in s stay valid
    // whatever the length of the values added.
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '{') {
            const size_t close = s.find('}', i);
            // The tests run from cheap to costly, and the npos test has to be first because the
            // later ones do arithmetic on close. close > i + 1 turns away "{}", and close - i <= 3
            // allows at most two digits, which also keeps std::stoul far from overflowing. The
            // last test asks that the first non-digit after the brace be the closing brace itself,
            // so "{a}" is not taken for a placeholder and std::stoul is never given text it would
            // throw on.
            if (close != std::string::npos && close > i + 1 && close - i <= 3 &&
                s.find_first_not_of("0123456789", i + 1) == close) {
                // For "{12}" starting at i = 0, close is 3 and substr(1, 2) gives "12", so k is
                // 12.
                const size_t k = std::stoul(s.substr(i + 1, close - i - 1));
                // An index with no value is not an error: control falls through to the plain copy
                // below and the placeholder appears in the result as written. With two values,
                // "{1}" is replaced and "{2}" stays.
                if (k < values.size()) {
                    out += values[k];
                    // Leaves i on the closing brace; the loop's own ++i then steps past it. The
                    // continue skips the copy below, which would otherwise add that brace to the
                    // result.
                    i = close;
                    continue;
                }
            }
        }
        // Reached for ordinary characters and for a brace that opens no usable placeholder.
        // Copying byte by byte keeps accented letters whole, because the bytes of a multi-byte
        // UTF-8 character are never equal to a brace.
        out += s[i];
    }
    return out;
}

// Fills li.dic for one language in two stages: first the plain rows of the table, then the entries
// built from templates and settings. The second stage looks up a row of the first, so the order
// matters. Nothing is removed from dic here; Start clears it beforehand. columna and p must belong
// to the same language, or the captions and the long texts would come out in different ones.
void Omple(Literals& li, const char* Fila::*columna, const Plantilles& p) {
    // li keeps the raw templates, placeholders included; the finished texts go into dic under
    // their own keys.
    li.textInstruccions = p.instruccions;
    li.textCredits = p.credits;
    // fila.*columna reads the member that columna points to, so with &Fila::es the row "BtnSortir"
    // stores "Salir". Assigning through operator[] means that if a key appeared twice in the
    // table, the later row would win without notice.
    for (const Fila& fila : kTaula) li.dic[fila.clau] = fila.*columna;
    // Copied in order, so position k in the vector is the colour that {k} stands for. Formata
    // needs std::string values, while the shared list holds character pointers.
    const std::vector<std::string> colors(Literals::textosColorsTextInstruccions.begin(),
                                          Literals::textosColorsTextInstruccions.end());
    // The seven colours cover {0} to {6}; a template that used {7} would show it literally until a
    // colour is added to the list.
    li.dic["TextInstruccions"] = Formata(li.textInstruccions, colors);
    // This key has no row in the table, nor do the other two built here, "TextInstruccions" and
    // "TextCredits", or "TextVersio" below. They exist in dic only through these assignments,
    // though OmpleTextosJoc asks for them like the rest.
    li.dic["TitolPuntuacions"] = "Top " + std::to_string(Ajust::numRecordsMax) + p.sufixTitolPuntuacions;
    const Literals::Credits& credits = Literals::CreditsSettings();
    // With no music link set, the line falls back to the table's own sentence in the current
    // language. This must stay after the loop over kTaula: before it, operator[] would find no
    // "TextMusicaOriginal" and would insert an empty text.
    const std::string music = credits.linkWebMusica.empty() ? li.dic["TextMusicaOriginal"] : credits.linkWebMusica;
    // The order of the list is the numbering in the template: the contact address is {0} and the
    // music line {1}. An empty email leaves a blank line under the contact heading.
    li.dic["TextCredits"] = Formata(li.textCredits, {credits.email, music});
    // Relies on li.versio having been set before the fill, as Start does; a version of "1.2" is
    // shown as "v1.2".
    li.dic["TextVersio"] = "v" + li.versio;
}

}  // namespace

// Each of these three pairs a table column with the templates of the same language. Another
// language would need a member in Fila with a text in every row, its own Plantilles, a method like
// these, and a case in Start and in IdiomaDelDispositiu.
void Literals::OmpleDicCat() { Omple(*this, &Fila::ca, kPlantillesCa); }
void Literals::OmpleDicEs() { Omple(*this, &Fila::es, kPlantillesEs); }
// Also the fill used when the device's language is none of the three, since IdiomaDelDispositiu
// answers Angles for those.
void Literals::OmpleDicEn() { Omple(*this, &Fila::en, kPlantillesEn); }
