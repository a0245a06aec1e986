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
</context>
<context>
    <name>Continuation</name>
    <message>
        <source>The operation ended without an answer.</source>
        <translation>Der Vorgang endete ohne Antwort.</translation>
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
    <name>Error</name>
    <message>
        <source>An unknown error occurred.</source>
        <translation>Ein unbekannter Fehler ist aufgetreten.</translation>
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
    <name>UnfinishedRecordings</name>
    <message>
        <source>Could not create the folder “%1”: %2.</source>
        <translation>Der Ordner „%1“ konnte nicht angelegt werden: %2.</translation>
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
</TS>
