<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>AnnotationDocument</name>
    <message>
        <source>The drawings hold more than a recording can draw (at most %L1 samples), so they were not read.</source>
        <translation>Die Zeichnungen enthalten mehr, als eine Aufnahme zeichnen kann (höchstens %L1 Punkte), und wurden daher nicht gelesen.</translation>
    </message>
    <message>
        <source>The drawing contains a number that is not finite (%1).</source>
        <translation>Die Zeichnung enthält eine Zahl, die nicht endlich ist (%1).</translation>
    </message>
    <message>
        <source>The drawing contains an unknown tool (%1).</source>
        <translation>Die Zeichnung enthält ein unbekanntes Werkzeug (%1).</translation>
    </message>
    <message>
        <source>The drawing data is not valid: %1.</source>
        <translation>Die Zeichnungsdaten sind ungültig: %1.</translation>
    </message>
    <message>
        <source>it is not JSON (%1 at offset %2)</source>
        <translation>sie sind kein JSON (%1 an Position %2)</translation>
    </message>
    <message>
        <source>it is not a JSON object</source>
        <translation>sie sind kein JSON-Objekt</translation>
    </message>
    <message>
        <source>The drawings in “%1” hold more than a recording can draw (at most %L2 samples), so they were not read.</source>
        <translation>Die Zeichnungen in „%1“ enthalten mehr, als eine Aufnahme zeichnen kann (höchstens %L2 Punkte), und wurden daher nicht gelesen.</translation>
    </message>
    <message>
        <source>Could not read “%1”: %2</source>
        <translation>„%1“ konnte nicht gelesen werden: %2</translation>
    </message>
    <message>
        <source>Could not write “%1”: %2</source>
        <translation>„%1“ konnte nicht geschrieben werden: %2</translation>
    </message>
    <message>
        <source>%1 is missing</source>
        <translation>%1 fehlt</translation>
    </message>
    <message>
        <source>%1 is not a number</source>
        <translation>%1 ist keine Zahl</translation>
    </message>
    <message>
        <source>%1 is not an array</source>
        <translation>%1 ist keine Liste</translation>
    </message>
    <message>
        <source>%1 is not an object</source>
        <translation>%1 ist kein Objekt</translation>
    </message>
    <message>
        <source>%1 is not a tool name</source>
        <translation>%1 ist kein Werkzeugname</translation>
    </message>
    <message>
        <source>%1 is not a UUID</source>
        <translation>%1 ist keine UUID</translation>
    </message>
</context>
<context>
    <name>AreaSelection</name>
    <message>
        <source>Quillet area selection</source>
        <translation>Quillet-Bereichsauswahl</translation>
    </message>
</context>
<context>
    <name>AreaSelectionOverlay</name>
    <message>
        <source>Quillet area selection</source>
        <translation>Quillet-Bereichsauswahl</translation>
    </message>
    <message>
        <source>The selection could not start: it was not shown.</source>
        <translation>Die Auswahl konnte nicht beginnen: Sie wurde nicht angezeigt.</translation>
    </message>
    <message>
        <source>The selection could not grab the pointer: another program holds it.</source>
        <translation>Die Auswahl konnte den Mauszeiger nicht übernehmen: Ein anderes Programm hält ihn.</translation>
    </message>
    <message>
        <source>The selection could not grab the keyboard: another program holds it.</source>
        <translation>Die Auswahl konnte die Tastatur nicht übernehmen: Ein anderes Programm hält sie.</translation>
    </message>
    <message>
        <source>Drag to select an area · Click a window · Esc to cancel</source>
        <translation>Ziehen, um einen Bereich auszuwählen · Fenster anklicken · Esc bricht ab</translation>
    </message>
</context>
<context>
    <name>AudioEncoderInput</name>
    <message>
        <source>A sound sample arrived without its sound.</source>
        <translation>Ein Tonabschnitt kam ohne seinen Ton an.</translation>
    </message>
    <message>
        <source>A sound sample arrived without a time.</source>
        <translation>Ein Tonabschnitt kam ohne Zeitangabe an.</translation>
    </message>
    <message>
        <source>Could not encode the sound.</source>
        <translation>Der Ton konnte nicht kodiert werden.</translation>
    </message>
</context>
<context>
    <name>AudioTimeline</name>
    <message>
        <source>Could not convert the sound (%1 Hz, 1 channel) for the recording</source>
        <translation>Der Ton (%1 Hz, 1 Kanal) konnte nicht für die Aufnahme umgewandelt werden</translation>
    </message>
    <message numerus="yes">
        <source>Could not convert the sound (%1 Hz, %n channels) for the recording</source>
        <translation>
            <numerusform>Der Ton (%1 Hz, %n Kanal) konnte nicht für die Aufnahme umgewandelt werden</numerusform>
            <numerusform>Der Ton (%1 Hz, %n Kanäle) konnte nicht für die Aufnahme umgewandelt werden</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>AudioTrackEncoder</name>
    <message>
        <source>The sound encoder is not available.</source>
        <translation>Der Ton-Encoder ist nicht verfügbar.</translation>
    </message>
    <message>
        <source>Could not open the sound encoder</source>
        <translation>Der Ton-Encoder konnte nicht geöffnet werden</translation>
    </message>
</context>
<context>
    <name>CameraClipFile</name>
    <message>
        <source>Could not write the camera clip</source>
        <translation>Der Kamera-Clip konnte nicht geschrieben werden</translation>
    </message>
    <message>
        <source>The H.264 encoder is not available.</source>
        <translation>Der H.264-Encoder ist nicht verfügbar.</translation>
    </message>
    <message>
        <source>The camera delivered an empty picture.</source>
        <translation>Die Kamera hat ein leeres Bild geliefert.</translation>
    </message>
    <message>
        <source>Could not open the camera encoder</source>
        <translation>Der Kamera-Encoder konnte nicht geöffnet werden</translation>
    </message>
    <message>
        <source>The camera&apos;s picture format cannot be recorded.</source>
        <translation>Das Bildformat der Kamera kann nicht aufgenommen werden.</translation>
    </message>
    <message>
        <source>Could not convert the camera picture</source>
        <translation>Das Kamerabild konnte nicht umgewandelt werden</translation>
    </message>
    <message>
        <source>Could not encode the camera picture</source>
        <translation>Das Kamerabild konnte nicht kodiert werden</translation>
    </message>
</context>
<context>
    <name>CameraComposition</name>
    <message>
        <source>Screen or camera video is missing.</source>
        <translation>Das Bildschirm- oder Kameravideo fehlt.</translation>
    </message>
</context>
<context>
    <name>CameraCompositor</name>
    <message>
        <source>A screen or camera frame was unavailable during export.</source>
        <translation>Beim Exportieren fehlte ein Bild des Bildschirms oder der Kamera.</translation>
    </message>
</context>
<context>
    <name>CameraController</name>
    <message>
        <source>No camera is connected.</source>
        <translation>Es ist keine Kamera angeschlossen.</translation>
    </message>
    <message>
        <source>Camera unavailable</source>
        <translation>Kamera nicht verfügbar</translation>
    </message>
    <message>
        <source>Cannot record this camera.</source>
        <translation>Diese Kamera kann nicht aufgenommen werden.</translation>
    </message>
    <message>
        <source>The camera clip did not finish in time, so it was left out.</source>
        <translation>Die Kameraaufnahme wurde nicht rechtzeitig fertig und wurde deshalb weggelassen.</translation>
    </message>
    <message>
        <source>Camera permission was denied.</source>
        <translation>Der Zugriff auf die Kamera wurde verweigert.</translation>
    </message>
    <message>
        <source>Allow Camera access in your system settings.</source>
        <translation>Erlauben Sie den Kamerazugriff in den Systemeinstellungen.</translation>
    </message>
</context>
<context>
    <name>CameraError</name>
    <message>
        <source>Camera permission was denied.</source>
        <translation>Der Zugriff auf die Kamera wurde verweigert.</translation>
    </message>
    <message>
        <source>Camera is unavailable.</source>
        <translation>Die Kamera ist nicht verfügbar.</translation>
    </message>
    <message>
        <source>No camera is connected.</source>
        <translation>Es ist keine Kamera angeschlossen.</translation>
    </message>
    <message>
        <source>The camera stopped delivering pictures.</source>
        <translation>Die Kamera liefert keine Bilder mehr.</translation>
    </message>
    <message>
        <source>The camera recorded no picture.</source>
        <translation>Die Kamera hat kein Bild aufgenommen.</translation>
    </message>
</context>
<context>
    <name>CameraInput</name>
    <message>
        <source>Could not read the camera</source>
        <translation>Die Kamera konnte nicht gelesen werden</translation>
    </message>
</context>
<context>
    <name>CameraPanel</name>
    <message>
        <source>Camera</source>
        <translation>Kamera</translation>
    </message>
</context>
<context>
    <name>CaptureNotifier</name>
    <message>
        <source>Open</source>
        <translation>Öffnen</translation>
    </message>
    <message>
        <source>Show in Folder</source>
        <translation>Im Ordner anzeigen</translation>
    </message>
    <message>
        <source>No file manager could show it</source>
        <translation>Keine Dateiverwaltung konnte sie anzeigen</translation>
    </message>
    <message>
        <source>Recording not saved</source>
        <translation>Aufnahme nicht gespeichert</translation>
    </message>
    <message>
        <source>Recording failed</source>
        <translation>Aufnahme fehlgeschlagen</translation>
    </message>
    <message>
        <source>Recording continues</source>
        <translation>Aufnahme läuft weiter</translation>
    </message>
    <message>
        <source>Recording kept</source>
        <translation>Aufnahme aufbewahrt</translation>
    </message>
    <message>
        <source>Recording saved</source>
        <translation>Aufnahme gespeichert</translation>
    </message>
    <message>
        <source>Screenshot saved</source>
        <translation>Bildschirmfoto gespeichert</translation>
    </message>
    <message>
        <source>Screenshot failed</source>
        <translation>Bildschirmfoto fehlgeschlagen</translation>
    </message>
    <message>
        <source>Copy</source>
        <translation>Kopieren</translation>
    </message>
</context>
<context>
    <name>CompositeWindow</name>
    <message>
        <source>Window capture needs the X Composite extension.</source>
        <translation>Die Fensteraufnahme braucht die X-Erweiterung Composite.</translation>
    </message>
    <message>
        <source>Window capture needs the X Composite extension 0.2.</source>
        <translation>Die Fensteraufnahme braucht die X-Erweiterung Composite 0.2.</translation>
    </message>
    <message>
        <source>The captured window was closed.</source>
        <translation>Das aufgenommene Fenster wurde geschlossen.</translation>
    </message>
</context>
<context>
    <name>CompositionExportSession</name>
    <message>
        <source>The export was cancelled.</source>
        <translation>Der Export wurde abgebrochen.</translation>
    </message>
    <message>
        <source>The video encoder stopped unexpectedly.</source>
        <translation>Der Video-Encoder wurde unerwartet beendet.</translation>
    </message>
    <message>
        <source>Could not encode a movie frame.</source>
        <translation>Ein Filmbild konnte nicht kodiert werden.</translation>
    </message>
    <message>
        <source>The compositor made no frame.</source>
        <translation>Der Compositor hat kein Bild erzeugt.</translation>
    </message>
    <message>
        <source>The movie&apos;s picture size cannot be encoded.</source>
        <translation>Die Bildgröße des Films kann nicht kodiert werden.</translation>
    </message>
    <message>
        <source>No compositor was made for the export.</source>
        <translation>Für den Export wurde kein Compositor erzeugt.</translation>
    </message>
    <message>
        <source>Could not write the movie</source>
        <translation>Der Film konnte nicht geschrieben werden</translation>
    </message>
</context>
<context>
    <name>Continuation</name>
    <message>
        <source>The operation ended without an answer.</source>
        <translation>Der Vorgang endete ohne Antwort.</translation>
    </message>
</context>
<context>
    <name>CountdownWindow</name>
    <message>
        <source>Quillet countdown</source>
        <translation>Quillet-Countdown</translation>
    </message>
</context>
<context>
    <name>DeviceList</name>
    <message>
        <source>Could not read the list of microphones and cameras: </source>
        <translation>Die Liste der Mikrofone und Kameras konnte nicht gelesen werden: </translation>
    </message>
    <message>
        <source>No sound server is running.</source>
        <translation>Es läuft kein Soundserver.</translation>
    </message>
    <message>
        <source>No camera is connected.</source>
        <translation>Es ist keine Kamera angeschlossen.</translation>
    </message>
</context>
<context>
    <name>DrawingPanel</name>
    <message>
        <source>Quillet drawing</source>
        <translation>Quillet-Zeichnung</translation>
    </message>
</context>
<context>
    <name>EncoderInput</name>
    <message>
        <source>A sample arrived before the recording session started.</source>
        <translation>Ein Abschnitt kam an, bevor die Aufnahmesitzung begann.</translation>
    </message>
</context>
<context>
    <name>Error</name>
    <message>
        <source>An unknown error occurred.</source>
        <translation>Ein unbekannter Fehler ist aufgetreten.</translation>
    </message>
</context>
<context>
    <name>FFmpegMedia</name>
    <message>
        <source>Could not read the movie</source>
        <translation>Der Film konnte nicht gelesen werden</translation>
    </message>
</context>
<context>
    <name>FFmpegMovieFileWriter</name>
    <message>
        <source>Every sound track must have the same sample rate.</source>
        <translation>Alle Tonspuren müssen dieselbe Abtastrate haben.</translation>
    </message>
</context>
<context>
    <name>FFmpegMovieFinishing</name>
    <message>
        <source>Could not write the movie</source>
        <translation>Der Film konnte nicht geschrieben werden</translation>
    </message>
</context>
<context>
    <name>FFmpegMoviePreview</name>
    <message>
        <source>Could not read the movie</source>
        <translation>Der Film konnte nicht gelesen werden</translation>
    </message>
    <message>
        <source>The movie has no picture.</source>
        <translation>Der Film hat kein Bild.</translation>
    </message>
    <message>
        <source>Could not scale the picture.</source>
        <translation>Das Bild konnte nicht skaliert werden.</translation>
    </message>
</context>
<context>
    <name>FinishChoice</name>
    <message>
        <source>The part to keep is empty.</source>
        <translation>Der zu behaltende Teil ist leer.</translation>
    </message>
    <message>
        <source>A GIF is made at 10, 15, 20 or 30 frames a second.</source>
        <translation>Ein GIF hat 10, 15, 20 oder 30 Bilder pro Sekunde.</translation>
    </message>
    <message>
        <source>A GIF is made 1280, 960, 640 or 480 pixels wide, or as wide as the recording.</source>
        <translation>Ein GIF ist 1280, 960, 640 oder 480 Pixel breit oder so breit wie die Aufnahme.</translation>
    </message>
</context>
<context>
    <name>FinishWindow</name>
    <message>
        <source>MPEG-4 movie (*.mp4)</source>
        <translation>MPEG-4-Film (*.mp4)</translation>
    </message>
    <message>
        <source>WebM movie (*.webm)</source>
        <translation>WebM-Film (*.webm)</translation>
    </message>
    <message>
        <source>GIF animation (*.gif)</source>
        <translation>GIF-Animation (*.gif)</translation>
    </message>
    <message>
        <source>Finish recording</source>
        <translation>Aufnahme fertigstellen</translation>
    </message>
    <message>
        <source>About %1</source>
        <translation>Etwa %1</translation>
    </message>
</context>
<context>
    <name>FinishWindowView</name>
    <message>
        <source>Preview</source>
        <translation>Vorschau</translation>
    </message>
    <message>
        <source>Pause</source>
        <translation>Pause</translation>
    </message>
    <message>
        <source>Play</source>
        <translation>Abspielen</translation>
    </message>
    <message>
        <source>Pause (Space)</source>
        <translation>Pause (Leertaste)</translation>
    </message>
    <message>
        <source>Play (Space)</source>
        <translation>Abspielen (Leertaste)</translation>
    </message>
    <message>
        <source>Position</source>
        <translation>Position</translation>
    </message>
    <message>
        <source>Trim start</source>
        <translation>Anfang kürzen</translation>
    </message>
    <message>
        <source>Trim end</source>
        <translation>Ende kürzen</translation>
    </message>
    <message>
        <source>Keeps %1 to %2 · Length %3</source>
        <translation>Behält %1 bis %2 · Länge %3</translation>
    </message>
    <message>
        <source>[ and ] trim at the playhead</source>
        <translation>[ und ] kürzen an der Abspielposition</translation>
    </message>
    <message>
        <source>Format</source>
        <translation>Format</translation>
    </message>
    <message>
        <source>Frame rate</source>
        <translation>Bildrate</translation>
    </message>
    <message>
        <source>Width</source>
        <translation>Breite</translation>
    </message>
    <message>
        <source>Original</source>
        <translation>Original</translation>
    </message>
    <message>
        <source>A GIF has no sound.</source>
        <translation>Ein GIF hat keinen Ton.</translation>
    </message>
    <message>
        <source>Estimating the size…</source>
        <translation>Größe wird geschätzt …</translation>
    </message>
    <message>
        <source>Keep for later</source>
        <translation>Für später behalten</translation>
    </message>
    <message>
        <source>Keep the recording in Unfinished (Escape)</source>
        <translation>Die Aufnahme im Ordner „Unfinished“ behalten (Esc)</translation>
    </message>
    <message>
        <source>Save…</source>
        <translation>Speichern …</translation>
    </message>
    <message>
        <source>Choose where to save it (Enter)</source>
        <translation>Wählen, wo sie gesichert wird (Eingabe)</translation>
    </message>
    <message>
        <source>Effects</source>
        <translation>Effekte</translation>
    </message>
    <message>
        <source>Show clicks</source>
        <translation>Klicks zeigen</translation>
    </message>
    <message>
        <source>Show keys</source>
        <translation>Tasten zeigen</translation>
    </message>
    <message>
        <source>Zoom to clicks</source>
        <translation>Auf Klicks zoomen</translation>
    </message>
</context>
<context>
    <name>FrameLoss</name>
    <message>
        <source>Frames are being dropped: the computer is too busy.</source>
        <translation>Bilder gehen verloren: Der Computer ist zu stark ausgelastet.</translation>
    </message>
</context>
<context>
    <name>FrameToBgra</name>
    <message>
        <source>A movie frame has no picture.</source>
        <translation>Ein Filmbild hat keinen Bildinhalt.</translation>
    </message>
    <message>
        <source>Could not read a movie frame of format %1.</source>
        <translation>Ein Filmbild im Format %1 konnte nicht gelesen werden.</translation>
    </message>
    <message>
        <source>Could not read a movie frame</source>
        <translation>Ein Filmbild konnte nicht gelesen werden</translation>
    </message>
</context>
<context>
    <name>GifExport</name>
    <message>
        <source>The export was cancelled.</source>
        <translation>Der Export wurde abgebrochen.</translation>
    </message>
    <message>
        <source>Could not make the GIF</source>
        <translation>Das GIF konnte nicht erstellt werden</translation>
    </message>
    <message>
        <source>A GIF cannot have that frame rate.</source>
        <translation>Ein GIF kann diese Bildrate nicht haben.</translation>
    </message>
    <message>
        <source>The GIF encoder is not available.</source>
        <translation>Der GIF-Encoder ist nicht verfügbar.</translation>
    </message>
    <message>
        <source>The part to keep holds no picture of the recording.</source>
        <translation>Der zu behaltende Teil enthält kein Bild der Aufnahme.</translation>
    </message>
</context>
<context>
    <name>H264Encoder</name>
    <message>
        <source>The H.264 encoder is not available.</source>
        <translation>Der H.264-Encoder ist nicht verfügbar.</translation>
    </message>
    <message>
        <source>Could not open the video encoder</source>
        <translation>Der Video-Encoder konnte nicht geöffnet werden</translation>
    </message>
</context>
<context>
    <name>InputButton</name>
    <message>
        <source>Unavailable: %1</source>
        <translation>Nicht verfügbar: %1</translation>
    </message>
    <message>
        <source>%1 is unavailable: %2</source>
        <translation>%1 ist nicht verfügbar: %2</translation>
    </message>
    <message>
        <source>Turn %1 off</source>
        <translation>%1 ausschalten</translation>
    </message>
    <message>
        <source>Turn %1 on</source>
        <translation>%1 einschalten</translation>
    </message>
</context>
<context>
    <name>InputDocument</name>
    <message>
        <source>The input record is damaged (%1).</source>
        <translation>Die Aufzeichnung der Eingaben ist beschädigt (%1).</translation>
    </message>
    <message>
        <source>The input record was written by a newer Quillet (version %1).</source>
        <translation>Die Aufzeichnung der Eingaben stammt von einem neueren Quillet (Version %1).</translation>
    </message>
    <message>
        <source>“%1” is larger than any input record, so it was not read.</source>
        <translation>„%1“ ist größer als jede Aufzeichnung der Eingaben und wurde daher nicht gelesen.</translation>
    </message>
    <message>
        <source>Could not read “%1”: %2</source>
        <translation>„%1“ konnte nicht gelesen werden: %2</translation>
    </message>
    <message>
        <source>Could not write “%1”: %2</source>
        <translation>„%1“ konnte nicht geschrieben werden: %2</translation>
    </message>
</context>
<context>
    <name>InputOverlayRenderer</name>
    <message>
        <source>Could not draw the picture</source>
        <translation>Das Bild konnte nicht gezeichnet werden</translation>
    </message>
    <message>
        <source>Could not scale the picture.</source>
        <translation>Das Bild konnte nicht skaliert werden.</translation>
    </message>
</context>
<context>
    <name>InputRecorder</name>
    <message>
        <source>Clicks and keys are not available on this desktop.</source>
        <translation>Klicks und Tasten sind auf diesem Desktop nicht verfügbar.</translation>
    </message>
</context>
<context>
    <name>InterruptedMovie</name>
    <message>
        <source>Could not read the movie “%1”: %2.</source>
        <translation>Der Film „%1“ konnte nicht gelesen werden: %2.</translation>
    </message>
    <message>
        <source>the movie</source>
        <translation>der Film</translation>
    </message>
    <message>
        <source>Could not read the recording file</source>
        <translation>Die Aufnahmedatei konnte nicht gelesen werden</translation>
    </message>
    <message>
        <source>The recording did not contain any video frames.</source>
        <translation>Die Aufnahme enthielt keine Videobilder.</translation>
    </message>
</context>
<context>
    <name>KeyCombination</name>
    <message>
        <source>Enter</source>
        <translation>Eingabe</translation>
    </message>
    <message>
        <source>Esc</source>
        <translation>Esc</translation>
    </message>
    <message>
        <source>Tab</source>
        <translation>Tab</translation>
    </message>
    <message>
        <source>Backspace</source>
        <translation>Rücktaste</translation>
    </message>
    <message>
        <source>Space</source>
        <translation>Leertaste</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>Entf</translation>
    </message>
    <message>
        <source>Home</source>
        <translation>Pos1</translation>
    </message>
    <message>
        <source>End</source>
        <translation>Ende</translation>
    </message>
    <message>
        <source>Page Up</source>
        <translation>Bild auf</translation>
    </message>
    <message>
        <source>Page Down</source>
        <translation>Bild ab</translation>
    </message>
    <message>
        <source>Insert</source>
        <translation>Einfg</translation>
    </message>
    <message>
        <source>Ctrl</source>
        <translation>Strg</translation>
    </message>
    <message>
        <source>Alt</source>
        <translation>Alt</translation>
    </message>
    <message>
        <source>Super</source>
        <translation>Super</translation>
    </message>
    <message>
        <source>Shift</source>
        <translation>Umschalt</translation>
    </message>
</context>
<context>
    <name>LaunchCommand</name>
    <message>
        <source>A screenshot is being taken.</source>
        <translation>Gerade wird ein Bildschirmfoto aufgenommen.</translation>
    </message>
    <message>
        <source>Quillet is busy: %1</source>
        <translation>Quillet ist beschäftigt: %1</translation>
    </message>
    <message>
        <source>Quillet is not recording.</source>
        <translation>Quillet nimmt gerade nicht auf.</translation>
    </message>
    <message>
        <source>Quillet is already recording (%1).</source>
        <translation>Quillet nimmt bereits auf (%1).</translation>
    </message>
    <message>
        <source>record a whole display (click the one to record)</source>
        <translation>einen ganzen Bildschirm aufnehmen (zum Wählen anklicken)</translation>
    </message>
    <message>
        <source>record one window (click the window to record)</source>
        <translation>ein Fenster aufnehmen (zum Wählen anklicken)</translation>
    </message>
    <message>
        <source>record an area of a display (drag a rectangle)</source>
        <translation>einen Bildschirmbereich aufnehmen (ein Rechteck ziehen)</translation>
    </message>
    <message>
        <source>record a whole display, or stop the recording that runs</source>
        <translation>ganzen Bildschirm aufnehmen oder laufende Aufnahme beenden</translation>
    </message>
    <message>
        <source>stop the recording and save it</source>
        <translation>die Aufnahme beenden und sichern</translation>
    </message>
    <message>
        <source>pause the recording</source>
        <translation>die Aufnahme anhalten</translation>
    </message>
    <message>
        <source>resume the paused recording</source>
        <translation>die angehaltene Aufnahme fortsetzen</translation>
    </message>
    <message>
        <source>pause the recording, or resume it</source>
        <translation>die Aufnahme anhalten oder fortsetzen</translation>
    </message>
    <message>
        <source>take a screenshot of an area (drag a rectangle, or click a window)</source>
        <translation>Bildschirmfoto eines Bereichs (Rechteck ziehen oder Fenster anklicken)</translation>
    </message>
    <message>
        <source>take a screenshot of a window</source>
        <translation>ein Bildschirmfoto eines Fensters aufnehmen</translation>
    </message>
    <message>
        <source>take a screenshot of the whole screen</source>
        <translation>ein Bildschirmfoto des ganzen Bildschirms aufnehmen</translation>
    </message>
    <message>
        <source>open the panel</source>
        <translation>das Bedienfeld öffnen</translation>
    </message>
    <message>
        <source>Usage: quillet [COMMAND]

Quillet records the screen and takes screenshots from the system tray.
With a command, a running Quillet carries it out, as the panel&apos;s button
would; when none runs, Quillet starts and then carries it out. Bind the
commands to keys in your desktop&apos;s keyboard settings.

Commands:
</source>
        <translation>Aufruf: quillet [BEFEHL]

Quillet nimmt den Bildschirm auf und macht Bildschirmfotos, aus dem
Systembereich heraus. Mit einem Befehl führt ein laufendes Quillet ihn aus, wie
es die Taste im Bedienfeld täte; läuft keines, startet Quillet und führt ihn
dann aus. Legen Sie die Befehle in den Tastatureinstellungen Ihrer
Arbeitsumgebung auf Tasten.

Befehle:
</translation>
    </message>
    <message>
        <source>show this help</source>
        <translation>diese Hilfe zeigen</translation>
    </message>
    <message>
        <source>show Quillet&apos;s version</source>
        <translation>die Version von Quillet zeigen</translation>
    </message>
    <message>
        <source>
Exit status: 0 when the command was carried out or has begun, 1 when Quillet
cannot do it now (the reason is printed), 2 for an argument it does not know.
</source>
        <translation>
Rückgabewert: 0, wenn der Befehl ausgeführt wurde oder begonnen hat, 1, wenn
Quillet ihn jetzt nicht ausführen kann (der Grund wird ausgegeben), 2 bei einem
unbekannten Argument.
</translation>
    </message>
    <message>
        <source>The recording is already paused.</source>
        <translation>Die Aufnahme ist bereits angehalten.</translation>
    </message>
    <message>
        <source>The recording is not paused.</source>
        <translation>Die Aufnahme ist nicht angehalten.</translation>
    </message>
    <message>
        <source>Quillet needs a graphical session: no X11 or Wayland display was found.</source>
        <translation>Quillet braucht eine grafische Sitzung: Es wurde kein X11- oder Wayland-Bildschirm gefunden.</translation>
    </message>
    <message>
        <source>unknown argument &quot;%1&quot;</source>
        <translation>unbekanntes Argument „%1“</translation>
    </message>
    <message>
        <source>give one command at a time, not both %1 and %2</source>
        <translation>bitte nur einen Befehl auf einmal, nicht %1 und %2 zugleich</translation>
    </message>
</context>
<context>
    <name>LinuxCaptureStream</name>
    <message>
        <source>The output was already added for that kind of sample.</source>
        <translation>Die Ausgabe für diese Art von Abschnitten wurde bereits hinzugefügt.</translation>
    </message>
    <message>
        <source>The stream is already capturing.</source>
        <translation>Der Datenstrom nimmt bereits auf.</translation>
    </message>
    <message>
        <source>The stream has stopped and cannot start again.</source>
        <translation>Der Datenstrom wurde beendet und kann nicht erneut starten.</translation>
    </message>
    <message>
        <source>The stream has stopped.</source>
        <translation>Der Datenstrom wurde beendet.</translation>
    </message>
    <message>
        <source>The stream cannot deliver frames of %1 × %2 pixels.</source>
        <translation>Der Datenstrom kann keine Bilder mit %1 × %2 Pixeln liefern.</translation>
    </message>
    <message>
        <source>The stream needs a frame interval above zero.</source>
        <translation>Der Datenstrom braucht einen Bildabstand über null.</translation>
    </message>
    <message>
        <source>The stream has no screen to capture.</source>
        <translation>Der Datenstrom hat keinen Bildschirm zum Aufnehmen.</translation>
    </message>
    <message>
        <source>A stream output is missing.</source>
        <translation>Eine Ausgabe des Datenstroms fehlt.</translation>
    </message>
    <message>
        <source>The stream cannot record sound at %1 Hz with 1 channel.</source>
        <translation>Der Datenstrom kann keinen Ton mit %1 Hz und 1 Kanal aufnehmen.</translation>
    </message>
    <message numerus="yes">
        <source>The stream cannot record sound at %1 Hz with %n channels.</source>
        <translation>
            <numerusform>Der Datenstrom kann keinen Ton mit %1 Hz und %n Kanal aufnehmen.</numerusform>
            <numerusform>Der Datenstrom kann keinen Ton mit %1 Hz und %n Kanälen aufnehmen.</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>MaimScreenshotTool</name>
    <message>
        <source>There is no screen to capture.</source>
        <translation>Es gibt keinen Bildschirm zum Aufnehmen.</translation>
    </message>
    <message>
        <source>Drag to select. Click selects a window. Escape cancels.</source>
        <translation>Zum Auswählen ziehen. Ein Klick wählt ein Fenster. Escape bricht ab.</translation>
    </message>
    <message>
        <source>The screenshot tool %1 is not installed.</source>
        <translation>Das Bildschirmfoto-Werkzeug %1 ist nicht installiert.</translation>
    </message>
    <message>
        <source>The screenshot tool %1 stopped unexpectedly.</source>
        <translation>Das Bildschirmfoto-Werkzeug %1 wurde unerwartet beendet.</translation>
    </message>
    <message>
        <source>The screenshot tool %1 ended with status %2.</source>
        <translation>Das Bildschirmfoto-Werkzeug %1 endete mit Status %2.</translation>
    </message>
    <message>
        <source>The screen could not be read for the selection.</source>
        <translation>Der Bildschirm konnte für die Auswahl nicht gelesen werden.</translation>
    </message>
    <message>
        <source>The screenshot tool %1 could not be started: %2.</source>
        <translation>Das Bildschirmfoto-Werkzeug %1 konnte nicht gestartet werden: %2.</translation>
    </message>
</context>
<context>
    <name>MovieAsset</name>
    <message>
        <source>Could not read the movie</source>
        <translation>Der Film konnte nicht gelesen werden</translation>
    </message>
</context>
<context>
    <name>MovieFinalizer</name>
    <message>
        <source>Could not complete the recording file</source>
        <translation>Die Aufnahmedatei konnte nicht fertiggestellt werden</translation>
    </message>
</context>
<context>
    <name>MovieInput</name>
    <message>
        <source>the movie</source>
        <translation>der Film</translation>
    </message>
    <message>
        <source>Could not read the movie “%1”</source>
        <translation>Der Film „%1“ konnte nicht gelesen werden</translation>
    </message>
    <message>
        <source>Could not read the movie “%1”: it is not an MPEG-4 movie.</source>
        <translation>Der Film „%1“ konnte nicht gelesen werden: Er ist kein MPEG-4-Film.</translation>
    </message>
</context>
<context>
    <name>MovieMuxer</name>
    <message>
        <source>Could not create the recording file</source>
        <translation>Die Aufnahmedatei konnte nicht angelegt werden</translation>
    </message>
    <message>
        <source>Could not add a recording track</source>
        <translation>Eine Aufnahmespur konnte nicht hinzugefügt werden</translation>
    </message>
    <message>
        <source>Could not start the recording file</source>
        <translation>Die Aufnahmedatei konnte nicht begonnen werden</translation>
    </message>
    <message>
        <source>Could not write to the recording file</source>
        <translation>In die Aufnahmedatei konnte nicht geschrieben werden</translation>
    </message>
    <message>
        <source>Could not complete the recording file</source>
        <translation>Die Aufnahmedatei konnte nicht fertiggestellt werden</translation>
    </message>
</context>
<context>
    <name>MovieSoundDecoder</name>
    <message>
        <source>The movie has no sound</source>
        <translation>Der Film hat keinen Ton</translation>
    </message>
    <message>
        <source>The movie&apos;s sound cannot be decoded</source>
        <translation>Der Ton des Films lässt sich nicht dekodieren</translation>
    </message>
    <message>
        <source>Could not read the movie&apos;s sound</source>
        <translation>Der Ton des Films konnte nicht gelesen werden</translation>
    </message>
</context>
<context>
    <name>OpusTrack</name>
    <message>
        <source>Could not encode the sound</source>
        <translation>Der Ton konnte nicht kodiert werden</translation>
    </message>
    <message>
        <source>Could not read the movie</source>
        <translation>Der Film konnte nicht gelesen werden</translation>
    </message>
    <message>
        <source>The movie has no such sound track.</source>
        <translation>Der Film hat keine solche Tonspur.</translation>
    </message>
    <message>
        <source>The Opus encoder is not available.</source>
        <translation>Der Opus-Encoder ist nicht verfügbar.</translation>
    </message>
    <message>
        <source>Could not decode the sound</source>
        <translation>Der Ton konnte nicht dekodiert werden</translation>
    </message>
</context>
<context>
    <name>PauseButton</name>
    <message>
        <source>Resume recording</source>
        <translation>Aufnahme fortsetzen</translation>
    </message>
    <message>
        <source>Pause recording</source>
        <translation>Aufnahme anhalten</translation>
    </message>
</context>
<context>
    <name>PickerOverlay</name>
    <message>
        <source>Quillet picker</source>
        <translation>Quillet-Auswahl</translation>
    </message>
    <message>
        <source>Click to record · Esc to cancel</source>
        <translation>Zum Aufnehmen klicken · Esc bricht ab</translation>
    </message>
</context>
<context>
    <name>PipeWireCapture</name>
    <message>
        <source>PipeWire could not start its thread.</source>
        <translation>PipeWire konnte seinen Thread nicht starten.</translation>
    </message>
    <message>
        <source>PipeWire could not start.</source>
        <translation>PipeWire konnte nicht starten.</translation>
    </message>
    <message>
        <source>Could not connect to PipeWire for the shared screen.</source>
        <translation>Für den freigegebenen Bildschirm konnte keine Verbindung zu PipeWire hergestellt werden.</translation>
    </message>
    <message>
        <source>PipeWire could not make a stream.</source>
        <translation>PipeWire konnte keinen Datenstrom erzeugen.</translation>
    </message>
    <message>
        <source>Could not connect to the shared screen&apos;s stream (%1).</source>
        <translation>Keine Verbindung zum Datenstrom des freigegebenen Bildschirms (%1).</translation>
    </message>
    <message>
        <source>The shared screen&apos;s stream failed: %1.</source>
        <translation>Der Datenstrom des freigegebenen Bildschirms ist fehlgeschlagen: %1.</translation>
    </message>
    <message>
        <source>The shared screen or window is no longer available.</source>
        <translation>Der freigegebene Bildschirm oder das freigegebene Fenster ist nicht mehr verfügbar.</translation>
    </message>
    <message>
        <source>The connection to PipeWire was lost: %1.</source>
        <translation>Die Verbindung zu PipeWire ist abgebrochen: %1.</translation>
    </message>
    <message>
        <source>The shared screen&apos;s buffers could not be set up: %1.</source>
        <translation>Die Puffer des freigegebenen Bildschirms konnten nicht eingerichtet werden: %1.</translation>
    </message>
</context>
<context>
    <name>PipeWireScreenSource</name>
    <message>
        <source>The shared screen&apos;s stream was already used.</source>
        <translation>Der Datenstrom des freigegebenen Bildschirms wurde bereits verwendet.</translation>
    </message>
    <message>
        <source>The cursor cannot be switched during this recording: the desktop draws it into the picture itself.</source>
        <translation>Der Mauszeiger kann während dieser Aufnahme nicht umgeschaltet werden: Die Arbeitsumgebung zeichnet ihn selbst ins Bild.</translation>
    </message>
</context>
<context>
    <name>PlainFile</name>
    <message>
        <source>Could not read %1: %2.</source>
        <translation>%1 konnte nicht gelesen werden: %2.</translation>
    </message>
    <message>
        <source>Could not create a file in “%1”: %2.</source>
        <translation>In „%1“ konnte keine Datei angelegt werden: %2.</translation>
    </message>
</context>
<context>
    <name>PlatformLoader</name>
    <message>
        <source>Recording is turned off for this session (QUILLET_PLATFORM=none).</source>
        <translation>Die Aufnahme ist für diese Sitzung ausgeschaltet (QUILLET_PLATFORM=none).</translation>
    </message>
    <message>
        <source>QUILLET_PLATFORM is “%1”; it can be x11, wayland or none.</source>
        <translation>QUILLET_PLATFORM ist „%1“; möglich sind x11, wayland oder none.</translation>
    </message>
    <message>
        <source>There is no desktop session to record: no X11 or Wayland display was found.</source>
        <translation>Es gibt keine Arbeitsumgebung zum Aufnehmen: Es wurde kein X11- oder Wayland-Bildschirm gefunden.</translation>
    </message>
</context>
<context>
    <name>PortalContentPicker</name>
    <message>
        <source>The desktop&apos;s screen sharing gave no PipeWire remote.</source>
        <translation>Die Bildschirmfreigabe der Arbeitsumgebung hat keine PipeWire-Verbindung geliefert.</translation>
    </message>
    <message>
        <source>The desktop ended the screen sharing.</source>
        <translation>Die Arbeitsumgebung hat die Bildschirmfreigabe beendet.</translation>
    </message>
    <message>
        <source>The shared screen or window shows nothing.</source>
        <translation>Der freigegebene Bildschirm oder das freigegebene Fenster zeigt nichts.</translation>
    </message>
    <message>
        <source>The area is too small to record.</source>
        <translation>Der Bereich ist zu klein für eine Aufnahme.</translation>
    </message>
    <message>
        <source>Choose the screen or window again: its sharing has ended.</source>
        <translation>Wählen Sie den Bildschirm oder das Fenster erneut: Die Freigabe ist beendet.</translation>
    </message>
</context>
<context>
    <name>PortalGlobalShortcuts</name>
    <message>
        <source>Start or stop recording</source>
        <translation>Aufnahme starten oder beenden</translation>
    </message>
    <message>
        <source>Pause or resume</source>
        <translation>Anhalten oder fortsetzen</translation>
    </message>
    <message>
        <source>Screenshot of an area</source>
        <translation>Bildschirmfoto eines Bereichs</translation>
    </message>
</context>
<context>
    <name>PortalRequest</name>
    <message>
        <source>There is no session bus to reach the desktop portal.</source>
        <translation>Es gibt keinen Sitzungsbus, über den das Portal der Arbeitsumgebung erreichbar wäre.</translation>
    </message>
</context>
<context>
    <name>PortalScreenshotTool</name>
    <message>
        <source>Drag to select. Choose a window in the desktop&apos;s dialog. Escape cancels.</source>
        <translation>Zum Auswählen ziehen. Ein Fenster im Dialog der Arbeitsumgebung wählen. Escape bricht ab.</translation>
    </message>
    <message>
        <source>The desktop did not take the screenshot.</source>
        <translation>Die Arbeitsumgebung hat das Bildschirmfoto nicht aufgenommen.</translation>
    </message>
    <message>
        <source>The desktop gave no screenshot file.</source>
        <translation>Die Arbeitsumgebung hat keine Bildschirmfoto-Datei geliefert.</translation>
    </message>
    <message>
        <source>The desktop&apos;s screenshot could not be read.</source>
        <translation>Das Bildschirmfoto der Arbeitsumgebung konnte nicht gelesen werden.</translation>
    </message>
    <message>
        <source>The chosen window sent no picture.</source>
        <translation>Das gewählte Fenster hat kein Bild gesendet.</translation>
    </message>
</context>
<context>
    <name>PresentationControls</name>
    <message>
        <source>Interact</source>
        <translation>Bedienen</translation>
    </message>
    <message>
        <source>Interact: use your desktop as usual</source>
        <translation>Bedienen: den Desktop wie gewohnt verwenden</translation>
    </message>
    <message>
        <source>Laser</source>
        <translation>Laser</translation>
    </message>
    <message>
        <source>Laser: a red dot with a trail follows the pointer</source>
        <translation>Laser: Ein roter Punkt mit Schweif folgt dem Zeiger</translation>
    </message>
    <message>
        <source>Pen</source>
        <translation>Stift</translation>
    </message>
    <message>
        <source>Pen: draw freehand</source>
        <translation>Stift: freihändig zeichnen</translation>
    </message>
    <message>
        <source>Arrow</source>
        <translation>Pfeil</translation>
    </message>
    <message>
        <source>Arrow: drag to draw an arrow</source>
        <translation>Pfeil: ziehen, um einen Pfeil zu zeichnen</translation>
    </message>
    <message>
        <source>Rectangle</source>
        <translation>Rechteck</translation>
    </message>
    <message>
        <source>Rectangle: drag to draw a box</source>
        <translation>Rechteck: ziehen, um einen Rahmen zu zeichnen</translation>
    </message>
    <message>
        <source>Circle</source>
        <translation>Kreis</translation>
    </message>
    <message>
        <source>Circle: drag to draw an ellipse</source>
        <translation>Kreis: ziehen, um eine Ellipse zu zeichnen</translation>
    </message>
    <message>
        <source>Hand</source>
        <translation>Hand</translation>
    </message>
    <message>
        <source>Hand: a pointing hand follows the pointer</source>
        <translation>Hand: Eine zeigende Hand folgt dem Zeiger</translation>
    </message>
    <message>
        <source>Drawing tools</source>
        <translation>Zeichenwerkzeuge</translation>
    </message>
    <message>
        <source>Undo drawing</source>
        <translation>Zeichnung rückgängig machen</translation>
    </message>
    <message>
        <source>Clear drawings</source>
        <translation>Zeichnungen löschen</translation>
    </message>
    <message>
        <source>Done</source>
        <translation>Fertig</translation>
    </message>
    <message>
        <source>Return to interacting with your desktop</source>
        <translation>Zurück zur normalen Bedienung des Desktops</translation>
    </message>
    <message>
        <source>Stop recording and save</source>
        <translation>Aufnahme beenden und speichern</translation>
    </message>
    <message>
        <source>Drawing · %1</source>
        <translation>Zeichnen · %1</translation>
    </message>
    <message>
        <source>Esc  Interact   Ctrl+Z  Undo</source>
        <translation>Esc  Bedienen   Strg+Z  Rückgängig</translation>
    </message>
    <message>
        <source>Drag this bar to move</source>
        <translation>Zum Verschieben diese Leiste ziehen</translation>
    </message>
</context>
<context>
    <name>PresentationSession</name>
    <message>
        <source>Annotation limit reached. Save this recording to continue.</source>
        <translation>Grenze für Zeichnungen erreicht. Speichern Sie diese Aufnahme, um weiterzumachen.</translation>
    </message>
    <message>
        <source>Could not preserve drawing recovery data: </source>
        <translation>Die Wiederherstellungsdaten der Zeichnung konnten nicht gesichert werden: </translation>
    </message>
    <message>
        <source>The drawing tools could not be shown.</source>
        <translation>Die Zeichenwerkzeuge konnten nicht angezeigt werden.</translation>
    </message>
</context>
<context>
    <name>PresentationToolbar</name>
    <message>
        <source>Quillet drawing tools</source>
        <translation>Quillet-Zeichenwerkzeuge</translation>
    </message>
</context>
<context>
    <name>ProgressSpinner</name>
    <message>
        <source>In progress</source>
        <translation>In Arbeit</translation>
    </message>
</context>
<context>
    <name>PulseAudioCapture</name>
    <message>
        <source>The system audio recording stopped: %1.</source>
        <translation>Die Aufnahme des Systemtons wurde beendet: %1.</translation>
    </message>
    <message>
        <source>The microphone recording stopped: %1.</source>
        <translation>Die Aufnahme des Mikrofons wurde beendet: %1.</translation>
    </message>
    <message>
        <source>Could not record the system audio: %1.</source>
        <translation>Der Systemton konnte nicht aufgenommen werden: %1.</translation>
    </message>
    <message>
        <source>Could not record the microphone: %1.</source>
        <translation>Das Mikrofon konnte nicht aufgenommen werden: %1.</translation>
    </message>
    <message>
        <source>Could not record the microphone “%1”: %2.</source>
        <translation>Das Mikrofon „%1“ konnte nicht aufgenommen werden: %2.</translation>
    </message>
</context>
<context>
    <name>PulseConnection</name>
    <message>
        <source>Could not start the sound server connection.</source>
        <translation>Die Verbindung zum Soundserver konnte nicht aufgebaut werden.</translation>
    </message>
    <message>
        <source>The sound server is not available: %1.</source>
        <translation>Der Soundserver ist nicht verfügbar: %1.</translation>
    </message>
</context>
<context>
    <name>PulseDevices</name>
    <message>
        <source>No sound server is running, so there is no microphone to record. Start PulseAudio or PipeWire&apos;s PulseAudio service and try again.</source>
        <translation>Es läuft kein Soundserver, daher gibt es kein Mikrofon zum Aufnehmen. Starten Sie PulseAudio oder den PulseAudio-Dienst von PipeWire und versuchen Sie es erneut.</translation>
    </message>
</context>
<context>
    <name>PulsePlayback</name>
    <message>
        <source>Could not play the sound: %1</source>
        <translation>Der Ton konnte nicht abgespielt werden: %1</translation>
    </message>
</context>
<context>
    <name>PulseRecordStream</name>
    <message>
        <source>%1 Hz with 1 channel cannot be recorded.</source>
        <translation>%1 Hz mit 1 Kanal können nicht aufgenommen werden.</translation>
    </message>
    <message numerus="yes">
        <source>%1 Hz with %n channels cannot be recorded.</source>
        <translation>
            <numerusform>%1 Hz mit %n Kanal können nicht aufgenommen werden.</numerusform>
            <numerusform>%1 Hz mit %n Kanälen können nicht aufgenommen werden.</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>Recorder</name>
    <message>
        <source>Choose a screen or window in the picker…</source>
        <translation>Wählen Sie im Auswahldialog einen Bildschirm oder ein Fenster …</translation>
    </message>
    <message>
        <source>Could not open capture picker: </source>
        <translation>Der Auswahldialog konnte nicht geöffnet werden: </translation>
    </message>
    <message>
        <source>Finishing recording…</source>
        <translation>Aufnahme wird abgeschlossen …</translation>
    </message>
    <message>
        <source>This desktop has no camera permission to grant: Quillet can use any camera it is allowed to open.</source>
        <translation>Diese Arbeitsumgebung vergibt keine Kameraberechtigung: Quillet kann jede Kamera verwenden, die es öffnen darf.</translation>
    </message>
    <message>
        <source>This desktop has no microphone permission to grant: Quillet can use any microphone the sound server offers.</source>
        <translation>Diese Arbeitsumgebung vergibt keine Mikrofonberechtigung: Quillet kann jedes Mikrofon verwenden, das der Soundserver anbietet.</translation>
    </message>
    <message>
        <source>This desktop has no privacy settings that Quillet knows of.</source>
        <translation>Diese Arbeitsumgebung hat keine Datenschutzeinstellungen, die Quillet kennt.</translation>
    </message>
    <message>
        <source>No sound server is running, so there is no system sound or microphone to record. Turn System sound and Microphone off to record without them.</source>
        <translation>Es läuft kein Soundserver, daher gibt es weder Systemton noch Mikrofon zum Aufnehmen. Schalten Sie Systemton und Mikrofon aus, um ohne sie aufzunehmen.</translation>
    </message>
    <message>
        <source>No sound server is running, so there is no system sound to record. Turn System sound off to record without it.</source>
        <translation>Es läuft kein Soundserver, daher gibt es keinen Systemton zum Aufnehmen. Schalten Sie Systemton aus, um ohne ihn aufzunehmen.</translation>
    </message>
    <message>
        <source>No sound server is running, so there is no microphone to record. Turn Microphone off to record without it.</source>
        <translation>Es läuft kein Soundserver, daher gibt es kein Mikrofon zum Aufnehmen. Schalten Sie Mikrofon aus, um ohne es aufzunehmen.</translation>
    </message>
    <message>
        <source>Turn Camera off to record without it.</source>
        <translation>Schalten Sie Kamera aus, um ohne sie aufzunehmen.</translation>
    </message>
    <message>
        <source>The recording&apos;s folder was removed, so the recording could not be kept.</source>
        <translation>Der Ordner der Aufnahme wurde entfernt, daher konnte die Aufnahme nicht aufbewahrt werden.</translation>
    </message>
    <message>
        <source>The recording&apos;s details were not kept: </source>
        <translation>Die Angaben zur Aufnahme wurden nicht gesichert: </translation>
    </message>
    <message>
        <source>Preparing…</source>
        <translation>Wird vorbereitet …</translation>
    </message>
    <message>
        <source>Microphone permission was denied.</source>
        <translation>Der Zugriff auf das Mikrofon wurde verweigert.</translation>
    </message>
    <message>
        <source>Camera permission was denied.</source>
        <translation>Der Zugriff auf die Kamera wurde verweigert.</translation>
    </message>
    <message>
        <source>There is no Videos folder to record into.</source>
        <translation>Es gibt keinen Videos-Ordner, in den aufgenommen werden kann.</translation>
    </message>
    <message>
        <source>Presentation tools require a compositing window manager. Turn off Drawing tools to record normally.</source>
        <translation>Zeichenwerkzeuge brauchen einen Compositing-Fenstermanager. Schalten Sie die Zeichenwerkzeuge aus, um normal aufzunehmen.</translation>
    </message>
    <message>
        <source>The chosen screen or window is too small to record.</source>
        <translation>Der gewählte Bildschirm oder das Fenster ist zu klein für eine Aufnahme.</translation>
    </message>
    <message>
        <source>The sound server stopped, so the recording ended at %1.</source>
        <translation>Der Soundserver wurde beendet, daher endete die Aufnahme bei %1.</translation>
    </message>
    <message>
        <source>Presentation tools require a compositing window manager.</source>
        <translation>Zeichenwerkzeuge brauchen einen Compositing-Fenstermanager.</translation>
    </message>
    <message>
        <source>Paused</source>
        <translation>Angehalten</translation>
    </message>
</context>
<context>
    <name>RecorderApp</name>
    <message>
        <source>This Quillet does not know the command &quot;%1&quot;.</source>
        <translation>Dieses Quillet kennt den Befehl „%1“ nicht.</translation>
    </message>
    <message>
        <source>Quillet is not ready.</source>
        <translation>Quillet ist noch nicht bereit.</translation>
    </message>
</context>
<context>
    <name>RecorderOptions</name>
    <message>
        <source>Screenshot options</source>
        <translation>Bildschirmfoto-Optionen</translation>
    </message>
    <message>
        <source>Recording options</source>
        <translation>Aufnahmeoptionen</translation>
    </message>
    <message>
        <source>Inputs can change live</source>
        <translation>Eingänge lassen sich während der Aufnahme ändern</translation>
    </message>
    <message>
        <source>Triple Alt selects an area</source>
        <translation>Dreimal Alt wählt einen Bereich</translation>
    </message>
    <message>
        <source>Enabled</source>
        <translation>Aktiviert</translation>
    </message>
    <message>
        <source>Enable shortcut</source>
        <translation>Tastenkürzel aktivieren</translation>
    </message>
    <message>
        <source>Screenshots save to Pictures / Quillet and copy to your clipboard.</source>
        <translation>Bildschirmfotos werden unter Bilder / Quillet gespeichert und in die Zwischenablage kopiert.</translation>
    </message>
    <message>
        <source>Show cursor</source>
        <translation>Mauszeiger zeigen</translation>
    </message>
    <message>
        <source>Frame rate</source>
        <translation>Bildrate</translation>
    </message>
    <message>
        <source>%1 fps</source>
        <translation>%1 fps</translation>
    </message>
    <message>
        <source>Microphone</source>
        <translation>Mikrofon</translation>
    </message>
    <message>
        <source>Default microphone</source>
        <translation>Standardmikrofon</translation>
    </message>
    <message>
        <source>Camera</source>
        <translation>Kamera</translation>
    </message>
    <message>
        <source>Default camera</source>
        <translation>Standardkamera</translation>
    </message>
    <message>
        <source>Source, devices, and frame rate stay fixed until you stop.</source>
        <translation>Quelle, Geräte und Bildrate bleiben bis zum Beenden unverändert.</translation>
    </message>
    <message>
        <source>Drawing tools use 60 fps for smoother motion. Inputs reset after saving.</source>
        <translation>Zeichenwerkzeuge nutzen 60 fps für flüssigere Bewegungen. Die Eingänge werden nach dem Speichern zurückgesetzt.</translation>
    </message>
    <message>
        <source>Start Quillet when you log in</source>
        <translation>Quillet bei der Anmeldung starten</translation>
    </message>
    <message>
        <source>About</source>
        <translation>Info</translation>
    </message>
    <message>
        <source>Quillet %1</source>
        <translation>Quillet %1</translation>
    </message>
    <message>
        <source>Permissions</source>
        <translation>Berechtigungen</translation>
    </message>
    <message>
        <source>Camera…</source>
        <translation>Kamera …</translation>
    </message>
    <message>
        <source>Microphone…</source>
        <translation>Mikrofon …</translation>
    </message>
    <message>
        <source>Optional keyboard shortcut…</source>
        <translation>Optionales Tastenkürzel …</translation>
    </message>
    <message>
        <source>Quit Quillet</source>
        <translation>Quillet beenden</translation>
    </message>
    <message>
        <source>Countdown</source>
        <translation>Countdown</translation>
    </message>
    <message>
        <source>Off</source>
        <translation>Aus</translation>
    </message>
    <message>
        <source>%1 s</source>
        <translation>%1 s</translation>
    </message>
    <message>
        <source>Keyboard shortcuts</source>
        <translation>Tastenkürzel</translation>
    </message>
    <message>
        <source>Press keys…</source>
        <translation>Tasten drücken …</translation>
    </message>
    <message>
        <source>None</source>
        <translation>Keines</translation>
    </message>
    <message>
        <source>Clear</source>
        <translation>Entfernen</translation>
    </message>
    <message>
        <source>Clear %1</source>
        <translation>%1 entfernen</translation>
    </message>
    <message>
        <source>Copy command</source>
        <translation>Befehl kopieren</translation>
    </message>
    <message>
        <source>Copy %1</source>
        <translation>%1 kopieren</translation>
    </message>
    <message>
        <source>Open the finish window after recording</source>
        <translation>Nach der Aufnahme das Fertigstellen-Fenster öffnen</translation>
    </message>
    <message>
        <source>Show typed text</source>
        <translation>Getippten Text zeigen</translation>
    </message>
    <message>
        <source>Shortcuts like Ctrl + C are always kept for the movie&apos;s key captions. Typed text is kept only when this is on, and a password you type would be kept with it.</source>
        <translation>Tastenkürzel wie Strg + C werden immer für die Tasteneinblendungen des Videos aufbewahrt. Getippter Text wird nur aufbewahrt, wenn dies eingeschaltet ist – auch ein eingetipptes Passwort würde dann mit aufbewahrt.</translation>
    </message>
    <message>
        <source>Screen takes every monitor</source>
        <translation>Bildschirm nimmt alle Monitore auf</translation>
    </message>
</context>
<context>
    <name>RecorderView</name>
    <message>
        <source>Choose what to capture…</source>
        <translation>Wählen Sie, was aufgenommen werden soll …</translation>
    </message>
    <message>
        <source>PNG · Auto-save + clipboard</source>
        <translation>PNG · Automatisch speichern + Zwischenablage</translation>
    </message>
    <message>
        <source>Capture in progress</source>
        <translation>Aufnahme läuft</translation>
    </message>
    <message>
        <source>Selected window only · %1</source>
        <translation>Nur das gewählte Fenster · %1</translation>
    </message>
    <message>
        <source>sound</source>
        <translation>Ton</translation>
    </message>
    <message>
        <source>mic</source>
        <translation>Mikro</translation>
    </message>
    <message>
        <source>Whole display</source>
        <translation>Ganzer Bildschirm</translation>
    </message>
    <message>
        <source>Selected window</source>
        <translation>Gewähltes Fenster</translation>
    </message>
    <message>
        <source>%1 unavailable</source>
        <translation>%1 nicht verfügbar</translation>
    </message>
    <message>
        <source>no sound</source>
        <translation>kein Ton</translation>
    </message>
    <message>
        <source>camera</source>
        <translation>Kamera</translation>
    </message>
    <message>
        <source>camera unavailable</source>
        <translation>Kamera nicht verfügbar</translation>
    </message>
    <message>
        <source>drawing</source>
        <translation>Zeichnen</translation>
    </message>
    <message>
        <source>%1 fps</source>
        <translation>%1 fps</translation>
    </message>
    <message>
        <source>Capture type</source>
        <translation>Art der Aufnahme</translation>
    </message>
    <message>
        <source>Record video</source>
        <translation>Video aufnehmen</translation>
    </message>
    <message>
        <source>Screenshot</source>
        <translation>Bildschirmfoto</translation>
    </message>
    <message>
        <source>Recording, %1</source>
        <translation>Aufnahme, %1</translation>
    </message>
    <message>
        <source>Finishing your video</source>
        <translation>Ihr Video wird fertiggestellt</translation>
    </message>
    <message>
        <source>Screenshot mode</source>
        <translation>Bildschirmfoto-Modus</translation>
    </message>
    <message>
        <source>Area</source>
        <translation>Bereich</translation>
    </message>
    <message>
        <source>Window</source>
        <translation>Fenster</translation>
    </message>
    <message>
        <source>Screen</source>
        <translation>Bildschirm</translation>
    </message>
    <message>
        <source>Display</source>
        <translation>Bildschirm</translation>
    </message>
    <message>
        <source>Choose what to record</source>
        <translation>Wählen Sie, was aufgenommen wird</translation>
    </message>
    <message>
        <source>Record source: %1</source>
        <translation>Aufnahmequelle: %1</translation>
    </message>
    <message>
        <source>Record source</source>
        <translation>Aufnahmequelle</translation>
    </message>
    <message>
        <source>System sound</source>
        <translation>Systemton</translation>
    </message>
    <message>
        <source>system sound</source>
        <translation>Systemton</translation>
    </message>
    <message>
        <source>Microphone</source>
        <translation>Mikrofon</translation>
    </message>
    <message>
        <source>microphone</source>
        <translation>Mikrofon</translation>
    </message>
    <message>
        <source>Camera</source>
        <translation>Kamera</translation>
    </message>
    <message>
        <source>Drawing tools</source>
        <translation>Zeichenwerkzeuge</translation>
    </message>
    <message>
        <source>drawing tools</source>
        <translation>Zeichenwerkzeuge</translation>
    </message>
    <message>
        <source>Capture options</source>
        <translation>Aufnahmeeinstellungen</translation>
    </message>
    <message>
        <source>Expanded</source>
        <translation>Ausgeklappt</translation>
    </message>
    <message>
        <source>Collapsed</source>
        <translation>Eingeklappt</translation>
    </message>
    <message>
        <source>Hide options</source>
        <translation>Einstellungen ausblenden</translation>
    </message>
    <message>
        <source>Show options</source>
        <translation>Einstellungen anzeigen</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>Beenden</translation>
    </message>
    <message>
        <source>Capture</source>
        <translation>Auslösen</translation>
    </message>
    <message>
        <source>Record</source>
        <translation>Aufnehmen</translation>
    </message>
    <message>
        <source>Stop recording and save</source>
        <translation>Aufnahme beenden und speichern</translation>
    </message>
    <message>
        <source>Take a screenshot</source>
        <translation>Ein Bildschirmfoto aufnehmen</translation>
    </message>
    <message>
        <source>Choose a source and start recording</source>
        <translation>Eine Quelle wählen und die Aufnahme starten</translation>
    </message>
    <message>
        <source>Alt × 3  Area</source>
        <translation>Alt × 3  Bereich</translation>
    </message>
    <message>
        <source>Enable Alt × 3</source>
        <translation>Alt × 3 aktivieren</translation>
    </message>
    <message>
        <source>Select a screenshot area</source>
        <translation>Einen Bereich für das Bildschirmfoto wählen</translation>
    </message>
    <message>
        <source>Enable the optional triple Alt shortcut</source>
        <translation>Das optionale Kürzel „dreimal Alt“ aktivieren</translation>
    </message>
    <message>
        <source>Last video</source>
        <translation>Letztes Video</translation>
    </message>
    <message>
        <source>Show in Folder</source>
        <translation>Im Ordner anzeigen</translation>
    </message>
    <message>
        <source>Finish…</source>
        <translation>Fertigstellen …</translation>
    </message>
    <message>
        <source>Name and save the kept recording</source>
        <translation>Die aufbewahrte Aufnahme benennen und speichern</translation>
    </message>
    <message>
        <source>No file manager could show it. It is at %1</source>
        <translation>Keine Dateiverwaltung konnte sie anzeigen. Sie liegt unter %1</translation>
    </message>
    <message>
        <source>Copied</source>
        <translation>Kopiert</translation>
    </message>
    <message>
        <source>Copy</source>
        <translation>Kopieren</translation>
    </message>
    <message>
        <source>Copy the path</source>
        <translation>Den Pfad kopieren</translation>
    </message>
    <message>
        <source>1 unfinished recording</source>
        <translation>1 nicht fertiggestellte Aufnahme</translation>
    </message>
    <message numerus="yes">
        <source>%n unfinished recordings</source>
        <translation>
            <numerusform>%n nicht fertiggestellte Aufnahme</numerusform>
            <numerusform>%n nicht fertiggestellte Aufnahmen</numerusform>
        </translation>
    </message>
    <message>
        <source>Selected area</source>
        <translation>Ausgewählter Bereich</translation>
    </message>
    <message>
        <source>Paused, %1</source>
        <translation>Angehalten, %1</translation>
    </message>
    <message>
        <source>Copy the video to paste it elsewhere</source>
        <translation>Das Video kopieren, um es woanders einzufügen</translation>
    </message>
    <message>
        <source>Open</source>
        <translation>Öffnen</translation>
    </message>
    <message>
        <source>Play the video</source>
        <translation>Das Video abspielen</translation>
    </message>
</context>
<context>
    <name>RecordingFileSave</name>
    <message>
        <source>Could not read the recording</source>
        <translation>Die Aufnahme konnte nicht gelesen werden</translation>
    </message>
    <message>
        <source>Could not save the recording to</source>
        <translation>Die Aufnahme konnte nicht gespeichert werden in</translation>
    </message>
</context>
<context>
    <name>RecordingFinisher</name>
    <message>
        <source>There is no folder “%1”.</source>
        <translation>Es gibt keinen Ordner „%1“.</translation>
    </message>
    <message>
        <source>There is no screen movie in “%1”.</source>
        <translation>In „%1“ gibt es kein Bildschirmvideo.</translation>
    </message>
    <message>
        <source>The recording&apos;s details are missing, so its camera and drawings cannot be put into the movie.</source>
        <translation>Die Angaben zur Aufnahme fehlen, daher können Kamera und Zeichnungen nicht ins Video übernommen werden.</translation>
    </message>
    <message>
        <source>The recording&apos;s folder was removed, so the recording could not be kept.</source>
        <translation>Der Ordner der Aufnahme wurde entfernt, daher konnte die Aufnahme nicht aufbewahrt werden.</translation>
    </message>
    <message>
        <source>Name your recording</source>
        <translation>Aufnahme benennen</translation>
    </message>
    <message>
        <source>Choose a name and location for your video.</source>
        <translation>Wählen Sie einen Namen und einen Ort für Ihr Video.</translation>
    </message>
    <message>
        <source>MPEG-4 movie (*.mp4)</source>
        <translation>MPEG-4-Video (*.mp4)</translation>
    </message>
    <message>
        <source>Finishing your video…</source>
        <translation>Ihr Video wird fertiggestellt …</translation>
    </message>
    <message>
        <source>Finishing your video… %1%</source>
        <translation>Ihr Video wird fertiggestellt … %1 %</translation>
    </message>
    <message>
        <source>The recording did not contain any video frames.</source>
        <translation>Die Aufnahme enthielt keine Videobilder.</translation>
    </message>
    <message>
        <source>Recording kept in %1. Use Finish… to name and save it.</source>
        <translation>Die Aufnahme wird in %1 aufbewahrt. Mit „Fertigstellen …“ benennen und speichern Sie sie.</translation>
    </message>
    <message>
        <source>Reading the recording&apos;s drawings… %1%</source>
        <translation>Die Zeichnungen der Aufnahme werden gelesen … %1 %</translation>
    </message>
    <message>
        <source>Finishing recording…</source>
        <translation>Aufnahme wird abgeschlossen …</translation>
    </message>
    <message>
        <source>The operation couldn’t be completed. (%1 error %2.)</source>
        <translation>Der Vorgang konnte nicht abgeschlossen werden. (%1-Fehler %2.)</translation>
    </message>
    <message>
        <source>Original files are kept in %1.</source>
        <translation>Die Originaldateien bleiben in %1 erhalten.</translation>
    </message>
    <message>
        <source>“%1” is not a folder of its own, so it was not read.</source>
        <translation>„%1“ ist kein eigener Ordner und wurde daher nicht gelesen.</translation>
    </message>
</context>
<context>
    <name>RecordingManifest</name>
    <message>
        <source>The recording&apos;s details could not be read: %1.</source>
        <translation>Die Angaben zur Aufnahme konnten nicht gelesen werden: %1.</translation>
    </message>
    <message>
        <source>an entry is not an object</source>
        <translation>ein Eintrag ist kein Objekt</translation>
    </message>
    <message>
        <source>they are larger than any recording&apos;s details</source>
        <translation>sie sind größer als die Angaben jeder Aufnahme</translation>
    </message>
    <message>
        <source>no object</source>
        <translation>kein Objekt</translation>
    </message>
    <message>
        <source>the frame rate %1 is not usable</source>
        <translation>die Bildrate %1 ist nicht verwendbar</translation>
    </message>
    <message>
        <source>a clip is not a camera file of its folder</source>
        <translation>eine Kameraaufnahme ist keine Kameradatei ihres Ordners</translation>
    </message>
    <message>
        <source>Could not write “%1”: %2.</source>
        <translation>„%1“ konnte nicht geschrieben werden: %2.</translation>
    </message>
    <message>
        <source>“%1” is not a number</source>
        <translation>„%1“ ist keine Zahl</translation>
    </message>
    <message>
        <source>“%1” is not a list</source>
        <translation>„%1“ ist keine Liste</translation>
    </message>
    <message>
        <source>“display” is not true or false</source>
        <translation>„display“ ist weder true noch false</translation>
    </message>
    <message>
        <source>“%1” is larger than any recording&apos;s details</source>
        <translation>„%1“ ist größer als die Angaben jeder Aufnahme</translation>
    </message>
</context>
<context>
    <name>RecordingNotch</name>
    <message>
        <source>Quillet recording</source>
        <translation>Quillet-Aufnahme</translation>
    </message>
</context>
<context>
    <name>RecordingNotchView</name>
    <message>
        <source>Screen recording controls</source>
        <translation>Steuerung der Bildschirmaufnahme</translation>
    </message>
    <message>
        <source>REC</source>
        <translation>REC</translation>
    </message>
    <message>
        <source>Recording duration %1</source>
        <translation>Aufnahmedauer %1</translation>
    </message>
    <message>
        <source>Paused</source>
        <translation>Pause</translation>
    </message>
    <message>
        <source>Paused at %1</source>
        <translation>Angehalten bei %1</translation>
    </message>
</context>
<context>
    <name>ScreenCastPortal</name>
    <message>
        <source>The desktop could not start screen sharing.</source>
        <translation>Die Arbeitsumgebung konnte die Bildschirmfreigabe nicht starten.</translation>
    </message>
    <message>
        <source>The desktop&apos;s screen sharing gave no session.</source>
        <translation>Die Bildschirmfreigabe der Arbeitsumgebung hat keine Sitzung geliefert.</translation>
    </message>
    <message>
        <source>The desktop could not offer screens or windows to share.</source>
        <translation>Die Arbeitsumgebung konnte keine Bildschirme oder Fenster zur Freigabe anbieten.</translation>
    </message>
    <message>
        <source>The desktop&apos;s screen sharing failed.</source>
        <translation>Die Bildschirmfreigabe der Arbeitsumgebung ist fehlgeschlagen.</translation>
    </message>
    <message>
        <source>The desktop&apos;s screen sharing gave no stream.</source>
        <translation>Die Bildschirmfreigabe der Arbeitsumgebung hat keinen Datenstrom geliefert.</translation>
    </message>
    <message>
        <source>The desktop ended the screen sharing.</source>
        <translation>Die Arbeitsumgebung hat die Bildschirmfreigabe beendet.</translation>
    </message>
    <message>
        <source>The desktop&apos;s screen sharing gave no PipeWire remote.</source>
        <translation>Die Bildschirmfreigabe der Arbeitsumgebung hat keine PipeWire-Verbindung geliefert.</translation>
    </message>
</context>
<context>
    <name>ScreenshotService</name>
    <message>
        <source>Screenshot canceled</source>
        <translation>Bildschirmfoto abgebrochen</translation>
    </message>
    <message>
        <source>Screenshot failed: %1</source>
        <translation>Bildschirmfoto fehlgeschlagen: %1</translation>
    </message>
    <message>
        <source>The folder %1 could not be created: %2.</source>
        <translation>Der Ordner %1 konnte nicht angelegt werden: %2.</translation>
    </message>
    <message>
        <source>No free file name was found in %1.</source>
        <translation>In %1 wurde kein freier Dateiname gefunden.</translation>
    </message>
    <message>
        <source>The screenshot could not be encoded as PNG.</source>
        <translation>Das Bildschirmfoto konnte nicht als PNG gespeichert werden.</translation>
    </message>
    <message>
        <source>Triple Alt is ready</source>
        <translation>Dreimal Alt ist bereit</translation>
    </message>
    <message>
        <source>Capture failed: </source>
        <translation>Aufnahme fehlgeschlagen: </translation>
    </message>
    <message>
        <source>Saved to Pictures and copied to clipboard</source>
        <translation>Unter Bilder gespeichert und in die Zwischenablage kopiert</translation>
    </message>
    <message>
        <source>Saved to Pictures; clipboard unavailable</source>
        <translation>Unter Bilder gespeichert; Zwischenablage nicht verfügbar</translation>
    </message>
    <message>
        <source>Press Alt three times to select an area</source>
        <translation>Drücken Sie dreimal Alt, um einen Bereich zu wählen</translation>
    </message>
    <message>
        <source>%1 could not be written: %2.</source>
        <translation>%1 konnte nicht geschrieben werden: %2.</translation>
    </message>
</context>
<context>
    <name>ShortcutSettings</name>
    <message>
        <source>Start or stop recording</source>
        <translation>Aufnahme starten oder beenden</translation>
    </message>
    <message>
        <source>Pause or resume</source>
        <translation>Anhalten oder fortsetzen</translation>
    </message>
    <message>
        <source>Screenshot of an area</source>
        <translation>Bildschirmfoto eines Bereichs</translation>
    </message>
    <message>
        <source>%1 is taken by another application.</source>
        <translation>%1 ist von einer anderen Anwendung belegt.</translation>
    </message>
    <message>
        <source>Bind &quot;%1&quot; in your desktop&apos;s keyboard settings.</source>
        <translation>Legen Sie „%1“ in den Tastatureinstellungen Ihrer Arbeitsumgebung auf eine Taste.</translation>
    </message>
    <message>
        <source>Waiting for the desktop…</source>
        <translation>Warten auf die Arbeitsumgebung …</translation>
    </message>
    <message>
        <source>The desktop runs it with %1.</source>
        <translation>Die Arbeitsumgebung führt es mit %1 aus.</translation>
    </message>
</context>
<context>
    <name>SingleInstance</name>
    <message>
        <source>The running Quillet did not answer.</source>
        <translation>Das laufende Quillet hat nicht geantwortet.</translation>
    </message>
    <message>
        <source>Quillet could not listen at %1: %2</source>
        <translation>Quillet konnte nicht unter %1 lauschen: %2</translation>
    </message>
    <message>
        <source>Quillet is not ready.</source>
        <translation>Quillet ist noch nicht bereit.</translation>
    </message>
</context>
<context>
    <name>SlotPictures</name>
    <message>
        <source>Could not read the movie</source>
        <translation>Der Film konnte nicht gelesen werden</translation>
    </message>
</context>
<context>
    <name>SoundCopier</name>
    <message>
        <source>The movie has no such sound track.</source>
        <translation>Der Film hat keine solche Tonspur.</translation>
    </message>
    <message>
        <source>Could not copy the sound</source>
        <translation>Der Ton konnte nicht kopiert werden</translation>
    </message>
    <message>
        <source>Could not read the movie</source>
        <translation>Der Film konnte nicht gelesen werden</translation>
    </message>
    <message>
        <source>Could not write to the recording file</source>
        <translation>In die Aufnahmedatei konnte nicht geschrieben werden</translation>
    </message>
</context>
<context>
    <name>StartAtLogin</name>
    <message>
        <source>The folder %1 could not be created.</source>
        <translation>Der Ordner %1 konnte nicht angelegt werden.</translation>
    </message>
    <message>
        <source>%1 could not be removed: %2.</source>
        <translation>%1 konnte nicht entfernt werden: %2.</translation>
    </message>
    <message>
        <source>%1 could not be written: %2.</source>
        <translation>%1 konnte nicht geschrieben werden: %2.</translation>
    </message>
</context>
<context>
    <name>StillWindow</name>
    <message>
        <source>Quillet screenshot</source>
        <translation>Quillet-Bildschirmfoto</translation>
    </message>
</context>
<context>
    <name>StopButton</name>
    <message>
        <source>Stop recording and save</source>
        <translation>Aufnahme beenden und speichern</translation>
    </message>
</context>
<context>
    <name>StreamMovieWriter</name>
    <message>
        <source>Could not configure recording tracks.</source>
        <translation>Die Spuren der Aufnahme konnten nicht eingerichtet werden.</translation>
    </message>
    <message>
        <source>Could not start the recording file.</source>
        <translation>Die Aufnahmedatei konnte nicht angelegt werden.</translation>
    </message>
    <message>
        <source>A recording frame could not be written.</source>
        <translation>Ein Bild der Aufnahme konnte nicht geschrieben werden.</translation>
    </message>
    <message>
        <source>The recording file is already finishing.</source>
        <translation>Die Aufnahmedatei wird bereits abgeschlossen.</translation>
    </message>
    <message>
        <source>The recording contains no video frames.</source>
        <translation>Die Aufnahme enthält keine Videobilder.</translation>
    </message>
    <message>
        <source>The recording writer stopped unexpectedly.</source>
        <translation>Das Schreiben der Aufnahme brach unerwartet ab.</translation>
    </message>
    <message>
        <source>The video encoder did not finish in time.</source>
        <translation>Der Video-Encoder wurde nicht rechtzeitig fertig.</translation>
    </message>
    <message>
        <source>Could not preserve the final video frame.</source>
        <translation>Das letzte Videobild konnte nicht gesichert werden.</translation>
    </message>
    <message>
        <source>The recording file could not be finalized.</source>
        <translation>Die Aufnahmedatei konnte nicht abgeschlossen werden.</translation>
    </message>
</context>
<context>
    <name>StreamStop</name>
    <message>
        <source>The sound server stopped.</source>
        <translation>Der Soundserver wurde beendet.</translation>
    </message>
</context>
<context>
    <name>TrayIcon</name>
    <message>
        <source>Quillet — capture controls</source>
        <translation>Quillet – Aufnahmesteuerung</translation>
    </message>
    <message>
        <source>Quillet capture controls</source>
        <translation>Quillet-Aufnahmesteuerung</translation>
    </message>
    <message>
        <source>Quillet, recording %1. Open controls</source>
        <translation>Quillet, Aufnahme %1. Steuerung öffnen</translation>
    </message>
    <message>
        <source>Quillet, recording paused at %1. Open controls</source>
        <translation>Quillet, Aufnahme angehalten bei %1. Steuerung öffnen</translation>
    </message>
</context>
<context>
    <name>TrimSpan</name>
    <message>
        <source>The part to keep holds no picture of the recording.</source>
        <translation>Der zu behaltende Teil enthält kein Bild der Aufnahme.</translation>
    </message>
</context>
<context>
    <name>TrimmedMovieExport</name>
    <message>
        <source>The export was cancelled.</source>
        <translation>Der Export wurde abgebrochen.</translation>
    </message>
    <message>
        <source>Could not write the movie</source>
        <translation>Der Film konnte nicht geschrieben werden</translation>
    </message>
    <message>
        <source>Could not encode the movie</source>
        <translation>Der Film konnte nicht kodiert werden</translation>
    </message>
    <message>
        <source>Could not read the movie</source>
        <translation>Der Film konnte nicht gelesen werden</translation>
    </message>
</context>
<context>
    <name>UnfinishedRecordings</name>
    <message>
        <source>Could not create the folder “%1”: %2.</source>
        <translation>Der Ordner „%1“ konnte nicht angelegt werden: %2.</translation>
    </message>
</context>
<context>
    <name>V4L2CameraSession</name>
    <message>
        <source>Could not read the camera</source>
        <translation>Die Kamera konnte nicht gelesen werden</translation>
    </message>
</context>
<context>
    <name>VeskChoiceButton</name>
    <message>
        <source>Selected</source>
        <translation>Ausgewählt</translation>
    </message>
</context>
<context>
    <name>VeskToolButton</name>
    <message>
        <source>Selected</source>
        <translation>Ausgewählt</translation>
    </message>
    <message>
        <source>%1: %2</source>
        <translation>%1: %2</translation>
    </message>
</context>
<context>
    <name>VideoDecoder</name>
    <message>
        <source>Could not read the movie</source>
        <translation>Der Film konnte nicht gelesen werden</translation>
    </message>
    <message>
        <source>The movie has no picture.</source>
        <translation>Der Film hat kein Bild.</translation>
    </message>
    <message>
        <source>Could not decode the movie</source>
        <translation>Der Film konnte nicht dekodiert werden</translation>
    </message>
</context>
<context>
    <name>VideoEncoderInput</name>
    <message>
        <source>Could not open the video encoder</source>
        <translation>Der Video-Encoder konnte nicht geöffnet werden</translation>
    </message>
    <message>
        <source>A screen frame arrived without its picture.</source>
        <translation>Ein Bildschirmbild kam ohne seinen Bildinhalt an.</translation>
    </message>
    <message>
        <source>A screen frame arrived without a time.</source>
        <translation>Ein Bildschirmbild kam ohne Zeitangabe an.</translation>
    </message>
    <message>
        <source>The video encoder changed its stream parameters.</source>
        <translation>Der Video-Encoder hat seine Datenstrom-Parameter geändert.</translation>
    </message>
    <message>
        <source>Could not encode a screen frame</source>
        <translation>Ein Bildschirmbild konnte nicht kodiert werden</translation>
    </message>
</context>
<context>
    <name>VideoFrameReader</name>
    <message>
        <source>Could not read the movie</source>
        <translation>Der Film konnte nicht gelesen werden</translation>
    </message>
    <message>
        <source>The movie has no such video track.</source>
        <translation>Der Film hat keine solche Videospur.</translation>
    </message>
    <message>
        <source>The movie&apos;s video cannot be decoded here.</source>
        <translation>Das Video des Films kann hier nicht dekodiert werden.</translation>
    </message>
</context>
<context>
    <name>WaylandCapturePlatform</name>
    <message>
        <source>Drawing tools need an X11 session: on Wayland, Quillet cannot keep a drawing layer above other windows.</source>
        <translation>Die Zeichenwerkzeuge brauchen eine X11-Sitzung: Unter Wayland kann Quillet keine Zeichenebene über anderen Fenstern halten.</translation>
    </message>
    <message>
        <source>Wayland keeps the window&apos;s place private: the camera is placed as if the window filled the top left of the screen</source>
        <translation>Wayland hält die Lage des Fensters geheim: Die Kamera wird platziert, als füllte das Fenster die linke obere Ecke des Bildschirms</translation>
    </message>
</context>
<context>
    <name>WebmExport</name>
    <message>
        <source>The export was cancelled.</source>
        <translation>Der Export wurde abgebrochen.</translation>
    </message>
    <message>
        <source>The VP9 encoder is not available.</source>
        <translation>Der VP9-Encoder ist nicht verfügbar.</translation>
    </message>
    <message>
        <source>Could not open the video encoder</source>
        <translation>Der Video-Encoder konnte nicht geöffnet werden</translation>
    </message>
    <message>
        <source>Could not write the movie</source>
        <translation>Der Film konnte nicht geschrieben werden</translation>
    </message>
    <message>
        <source>Could not encode the movie</source>
        <translation>Der Film konnte nicht kodiert werden</translation>
    </message>
</context>
<context>
    <name>X11Connection</name>
    <message>
        <source>Could not connect to the X server.</source>
        <translation>Keine Verbindung zum X-Server möglich.</translation>
    </message>
    <message>
        <source>The X server has no screen %1.</source>
        <translation>Der X-Server hat keinen Bildschirm %1.</translation>
    </message>
</context>
<context>
    <name>X11ContentPicker</name>
    <message>
        <source>Display %1</source>
        <translation>Bildschirm %1</translation>
    </message>
    <message>
        <source>The picker could not start: %1</source>
        <translation>Die Auswahl konnte nicht beginnen: %1</translation>
    </message>
    <message>
        <source>it is not active.</source>
        <translation>Sie ist nicht aktiv.</translation>
    </message>
    <message>
        <source>this kind of content is not offered.</source>
        <translation>Diese Art von Inhalt wird nicht angeboten.</translation>
    </message>
    <message>
        <source>there is no screen.</source>
        <translation>Es gibt keinen Bildschirm.</translation>
    </message>
    <message>
        <source>The picker could not start: its overlay was not shown.</source>
        <translation>Die Auswahl konnte nicht beginnen: Ihre Überlagerung wurde nicht angezeigt.</translation>
    </message>
    <message>
        <source>The picker could not start: another program holds the pointer.</source>
        <translation>Die Auswahl konnte nicht beginnen: Ein anderes Programm hält den Mauszeiger.</translation>
    </message>
    <message>
        <source>The picker could not start: another program holds the keyboard.</source>
        <translation>Die Auswahl konnte nicht beginnen: Ein anderes Programm hält die Tastatur.</translation>
    </message>
    <message>
        <source>Untitled window</source>
        <translation>Fenster ohne Titel</translation>
    </message>
    <message>
        <source>the screen could not be read for the selection.</source>
        <translation>Der Bildschirm konnte für die Auswahl nicht gelesen werden.</translation>
    </message>
    <message>
        <source>the screen under the pointer is no display it knows.</source>
        <translation>Der Bildschirm unter dem Mauszeiger ist kein bekannter Bildschirm.</translation>
    </message>
    <message>
        <source>Drag to select an area · Enter records the last area · Esc to cancel</source>
        <translation>Ziehen, um einen Bereich auszuwählen · Eingabe nimmt den letzten Bereich auf · Esc bricht ab</translation>
    </message>
    <message>
        <source>Drag to select the area to record · Esc to cancel</source>
        <translation>Den aufzunehmenden Bereich aufziehen · Esc bricht ab</translation>
    </message>
    <message>
        <source>The area is too small to record.</source>
        <translation>Der Bereich ist zu klein für eine Aufnahme.</translation>
    </message>
</context>
<context>
    <name>X11ScreenCapture</name>
    <message>
        <source>The content filter names no window.</source>
        <translation>Der Inhaltsfilter nennt kein Fenster.</translation>
    </message>
    <message>
        <source>The content filter names no display.</source>
        <translation>Der Inhaltsfilter nennt keinen Bildschirm.</translation>
    </message>
    <message>
        <source>The area to record is outside its display.</source>
        <translation>Der aufzunehmende Bereich liegt außerhalb seines Bildschirms.</translation>
    </message>
    <message>
        <source>The display to record is not connected.</source>
        <translation>Der aufzunehmende Bildschirm ist nicht angeschlossen.</translation>
    </message>
    <message>
        <source>The captured window was closed.</source>
        <translation>Das aufgenommene Fenster wurde geschlossen.</translation>
    </message>
    <message>
        <source>The connection to the X server was lost.</source>
        <translation>Die Verbindung zum X-Server ist abgebrochen.</translation>
    </message>
    <message>
        <source>The recorded display was disconnected.</source>
        <translation>Der aufgenommene Bildschirm wurde getrennt.</translation>
    </message>
    <message>
        <source>The display could not be read any more.</source>
        <translation>Der Bildschirm konnte nicht mehr gelesen werden.</translation>
    </message>
</context>
<context>
    <name>X11Session</name>
    <message>
        <source>Recording needs an X11 session. Log in with an X11 (Xorg) session to record the screen.</source>
        <translation>Die Aufnahme braucht eine X11-Sitzung. Melden Sie sich mit einer X11-Sitzung (Xorg) an, um den Bildschirm aufzunehmen.</translation>
    </message>
    <message>
        <source>Could not connect to the X server.</source>
        <translation>Keine Verbindung zum X-Server möglich.</translation>
    </message>
</context>
<context>
    <name>X264Encoder</name>
    <message>
        <source>Could not open the video encoder</source>
        <translation>Der Video-Encoder konnte nicht geöffnet werden</translation>
    </message>
    <message>
        <source>Could not add a recording track</source>
        <translation>Eine Aufnahmespur konnte nicht hinzugefügt werden</translation>
    </message>
</context>
<context>
    <name>main</name>
    <message>
        <source>Quillet is not installed completely (%1).</source>
        <translation>Quillet ist nicht vollständig installiert (%1).</translation>
    </message>
    <message>
        <source>Try &quot;quillet --help&quot; for the commands.</source>
        <translation>„quillet --help“ zeigt die Befehle.</translation>
    </message>
</context>
</TS>
