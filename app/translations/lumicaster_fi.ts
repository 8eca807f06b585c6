<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fi">
<context>
    <name>ClientCore</name>
    <message>
        <source>Connecting to Base Unit...</source>
        <translation>Yhdistetään Base Unitiin...</translation>
    </message>
    <message>
        <source>Waiting for Lumicaster Button</source>
        <translation>Odotetaan Lumicaster Buttonia</translation>
    </message>
    <message>
        <source>Ready to share on %1</source>
        <translation>Valmis jakamaan kohteessa %1</translation>
    </message>
    <message>
        <source>Ready to share</source>
        <translation>Valmis jakamaan</translation>
    </message>
    <message>
        <source>Sharing on %1</source>
        <translation>Jaetaan kohteessa %1</translation>
    </message>
    <message>
        <source>Sharing</source>
        <translation>Jaetaan</translation>
    </message>
    <message>
        <source>Connection failed. Please pair the Lumicaster Button again with the Base Unit.</source>
        <translation>Yhteys epäonnistui. Muodosta Lumicaster Buttonin pariliitos Base Unitin kanssa uudelleen.</translation>
    </message>
    <message>
        <source>Connection with Base Unit lost, please return Lumicaster Button to meeting room %1.</source>
        <translation>Yhteys Base Unitiin katkesi, palauta Lumicaster Button neuvotteluhuoneeseen %1.</translation>
    </message>
    <message>
        <source>Connection with Base Unit lost, please return Lumicaster Button to the meeting room.</source>
        <translation>Yhteys Base Unitiin katkesi, palauta Lumicaster Button neuvotteluhuoneeseen.</translation>
    </message>
    <message>
        <source>Could not connect to Base Unit. Please check if the Base Unit is switched on.</source>
        <translation>Base Unitiin ei saatu yhteyttä. Tarkista, että Base Unit on päällä.</translation>
    </message>
    <message>
        <source>Could not connect with Lumicaster Button. Please plug in the Button.</source>
        <translation>Lumicaster Buttoniin ei saatu yhteyttä. Liitä Button.</translation>
    </message>
    <message>
        <source>Default capture mode may capture faster but may lose some of the details.</source>
        <comment>Explanation of the default capture mode</comment>
        <translation>Oletuskaappaustila voi olla nopeampi, mutta siitä voi puuttua yksityiskohtia.</translation>
    </message>
    <message>
        <source>This capture mode may capture more details but may have a lower performance.</source>
        <comment>Explanation of the detailed capture mode</comment>
        <translation>Tämä kaappaustila tallentaa enemmän yksityiskohtia, mutta voi olla hitaampi.</translation>
    </message>
    <message>
        <source>Unable to change capture mode</source>
        <comment>Error message saying that switching to a new capture mode has failed</comment>
        <translation>Kaappaustilaa ei voi vaihtaa</translation>
    </message>
    <message>
        <source>Your battery is low! %1% left.</source>
        <translation>Akku on vähissä! %1% jäljellä.</translation>
    </message>
    <message>
        <source>An update of this software application is available. To avoid any compatibility issues, please download the latest version from the Lumicaster Button via this &lt;a href='%1'&gt;link&lt;/a&gt;.</source>
        <translation>Tähän sovellukseen on saatavilla päivitys. Vältä yhteensopivuusongelmat lataamalla uusin versio Lumicaster Buttonista tämän &lt;a href='%1'&gt;linkin&lt;/a&gt; kautta.</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>TrayIcon</name>
    <message>
        <source>Start sharing</source>
        <translation>Aloita jakaminen</translation>
    </message>
    <message>
        <source>Stop sharing</source>
        <translation>Lopeta jakaminen</translation>
    </message>
    <message>
        <source>Show me fullscreen</source>
        <translation>Näytä minut koko näytöllä</translation>
    </message>
    <message>
        <source>Shared Desktop</source>
        <comment>Menu to select which desktop is shown on the display</comment>
        <translation>Jaettu työpöytä</translation>
    </message>
    <message>
        <source>Primary</source>
        <comment>Menu option that selects the primary desktop to be shown on the display</comment>
        <translation>Ensisijainen</translation>
    </message>
    <message>
        <source>Extended</source>
        <comment>Menu option that selects the extended desktop to be shown on the display</comment>
        <translation>Laajennettu</translation>
    </message>
    <message>
        <source>About %1...</source>
        <translation>Tietoja: %1...</translation>
    </message>
    <message>
        <source>Exit</source>
        <translation>Lopeta</translation>
    </message>
    <message>
        <source>Shared Desktop</source>
        <translation type="vanished"></translation>
    </message>
    <message>
        <source>Primary</source>
        <translation type="vanished"></translation>
    </message>
    <message>
        <source>Extended</source>
        <translation type="vanished"></translation>
    </message>
</context>
<context>
    <name>AboutDialog</name>
    <message>
        <source>Version number</source>
        <translation>Versionumero</translation>
    </message>
    <message>
        <source>Up-to-date</source>
        <translation>Ajan tasalla</translation>
    </message>
    <message>
        <source>Lumicaster Client</source>
        <translation>Lumicaster-asiakasohjelma</translation>
    </message>
    <message>
        <source>Lumicaster Button</source>
        <translation>Lumicaster Button</translation>
    </message>
    <message>
        <source>Lumicaster Base Unit</source>
        <translation>Lumicaster Base Unit</translation>
    </message>
    <message>
        <source>End User License Agreement</source>
        <translation>Käyttöoikeussopimus</translation>
    </message>
    <message>
        <source>&lt;br&gt;Paired with %1</source>
        <translation>&lt;br&gt;Pariliitetty: %1</translation>
    </message>
    <message>
        <source>&lt;br&gt;Paired by %1</source>
        <translation>&lt;br&gt;Pariliittäjä: %1</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Sulje</translation>
    </message>
</context>
<context>
    <name>BaseUnitConnection</name>
    <message>
        <source>The projector is warming up ...</source>
        <translation>Projektori lämpenee ...</translation>
    </message>
    <message>
        <source>The projector is powering down ...</source>
        <translation>Projektori sammuu ...</translation>
    </message>
    <message>
        <source>All Buttons are in use by another application.</source>
        <translation>Toinen sovellus käyttää kaikkia Buttoneita.</translation>
    </message>
</context>
<context>
    <name>ClassicProtocol</name>
    <message>
        <source>Display Composition is full. Click and hold the Lumicaster Button to show content fullscreen.</source>
        <comment>This message is shown when the user tries to add his desktop to the display, but the display is already full.</comment>
        <translation>Näytön asettelu on täynnä. Näytä sisältö koko näytössä napsauttamalla Lumicaster Buttonia ja pitämällä sitä painettuna.</translation>
    </message>
    <message>
        <source>Unable to share because update is in progress.</source>
        <comment>This message is shown when the user tries to add his desktop to the display, but the base unit is currently updating.</comment>
        <translation>Jakaminen ei onnistu, koska päivitys on käynnissä.</translation>
    </message>
    <message>
        <source>Unable to share.</source>
        <comment>This message is shown when the user tries to add his desktop to the display, but the base unit is not able to fullfill this request for some (unknown) reason.</comment>
        <translation>Jakaminen ei onnistu.</translation>
    </message>
</context>
<context>
    <name>PrismletProtocol</name>
    <message>
        <source>Display Composition is full.</source>
        <comment>This message is shown when the user tries to add his desktop to the display, but the display is already full.</comment>
        <translation>Näytön asettelu on täynnä.</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>Could not load %1.</source>
        <translation>Kohteen %1 lataaminen epäonnistui.</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>Virhe</translation>
    </message>
</context>
<context>
    <name>SharedDesktopDialog</name>
    <message>
        <source>In order to use the extended desktop functionality, you need to install the Lumicaster Extension Pack.&lt;br&gt;You can download the Extension Pack by clicking on the link below:</source>
        <translation>Laajennetun työpöydän käyttäminen edellyttää Lumicaster Extension Packin asentamista.&lt;br&gt;Voit ladata Extension Packin napsauttamalla alla olevaa linkkiä:</translation>
    </message>
    <message>
        <source>&lt;a href=&quot;https://www.lumicaster.example/extension-pack&quot;&gt;https://www.lumicaster.example/extension-pack&lt;/a&gt;</source>
        <translation>&lt;a href=&quot;https://www.lumicaster.example/extension-pack&quot;&gt;https://www.lumicaster.example/extension-pack&lt;/a&gt;</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Sulje</translation>
    </message>
</context>
<context>
    <name>TVKAudioRecorder</name>
    <message>
        <source>Error in waveInPrepareHeader: %1
</source>
        <translation>Virhe kutsussa waveInPrepareHeader: %1
</translation>
    </message>
    <message>
        <source>Error in waveInAddBuffer: %1
</source>
        <translation>Virhe kutsussa waveInAddBuffer: %1
</translation>
    </message>
    <message>
        <source>Error in waveInStart: %1
</source>
        <translation>Virhe kutsussa waveInStart: %1
</translation>
    </message>
</context>
<context>
    <name>TVKUSBConnection</name>
    <message>
        <source>[TVKUSBConnection::mpConnect] Could not connect with dongle.</source>
        <translation>[TVKUSBConnection::mpConnect] Buttoniin ei saatu yhteyttä.</translation>
    </message>
    <message>
        <source>Could not connect with dongle</source>
        <translation>Buttoniin ei saatu yhteyttä</translation>
    </message>
    <message>
        <source>The descriptor of the connection is too long to be sent.</source>
        <translation>Yhteyden kuvaus on liian pitkä lähetettäväksi.</translation>
    </message>
</context>
<context>
    <name>UPServer</name>
    <message>
        <source>Display Composition is full. Click and hold the Lumicaster Button to show content fullscreen.</source>
        <comment>This message is shown when the user tries to add his desktop to the display, but the display is already full.</comment>
        <translation>Näytön asettelu on täynnä. Näytä sisältö koko näytössä napsauttamalla Lumicaster Buttonia ja pitämällä sitä painettuna.</translation>
    </message>
    <message>
        <source>Unable to share.</source>
        <comment>This message is shown when the user tries to add his desktop to the display, but the base unit is not able to fullfill this request for some (unknown) reason.</comment>
        <translation>Jakaminen ei onnistu.</translation>
    </message>
    <message>
        <source>Unable to share because update is in progress.</source>
        <comment>This message is shown when the user tries to add his desktop to the display, but the base unit is currently updating.</comment>
        <translation>Jakaminen ei onnistu, koska päivitys on käynnissä.</translation>
    </message>
    <message>
        <source>Unable to share because the base unit cannot detect any display.</source>
        <comment>This message is shown when the user tries to add his desktop to the display, but the base unit is not attached to a display.</comment>
        <translation>Jakaminen ei onnistu, koska Base Unit ei havaitse näyttöä.</translation>
    </message>
    <message>
        <source>A Button with model number %1 has been connected that does not support moderation. Please pair and connect a Button with model number %2 to share during a moderation session</source>
        <translation>Liitetty Button (mallinumero %1) ei tue moderointia. Jos haluat jakaa moderoidun istunnon aikana, muodosta pariliitos Buttoniin, jonka mallinumero on %2, ja liitä se</translation>
    </message>
</context>
<context>
    <name>message shown at application startup</name>
    <message>
        <source>Logging is enabled (level: %1). Log file is saved to %2.</source>
        <translation>Lokikirjaus on käytössä (taso: %1). Lokitiedosto tallennetaan kohteeseen %2.</translation>
    </message>
</context>
</TS>
